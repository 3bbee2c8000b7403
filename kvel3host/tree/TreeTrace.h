#pragma once

#include <cstddef>
#include <ostream>
#include <string>

// Trace lines of the data-point tree, each line or block written whole and flushed.

// "ERROR: Bank::writeData  -  write out of bounds", then the range asked for and the image's
// size, a line each.
void traceBankWriteOutOfBounds(std::ostream& out, unsigned address, unsigned count, std::size_t size);

// "ERROR: Bank::readData  -  read out of bounds", then the same lines as a write's.
void traceBankReadOutOfBounds(std::ostream& out, unsigned address, unsigned count, std::size_t size);

// A folder of the device's description: "DIR NAME" after two blanks a level of depth.
void traceFolderDecoded(std::ostream& out, int depth, const std::string& name);

// An item of the description: "TYPE PATH[COUNT] BANK" after two blanks a level of depth.
void traceItemDecoded(std::ostream& out, int depth, int type, const std::string& path, unsigned count, int bankNumber);

// "Array write size mismatch": a write of an array item brought another number of values.
void traceArrayWriteSizeMismatch(std::ostream& out);
std::string arrayWriteSizeMismatchText();

// "Error hex data write: size should be DIGITS is LENGTH": a hex item's text is too long.
void traceHexWriteTooLong(std::ostream& out, std::size_t digits, std::size_t length);
std::string hexWriteTooLongText(std::size_t digits, std::size_t length);

// "loading folder NAME": a folder element of an uploaded configuration is being read.
void traceLoadingFolder(std::ostream& out, const std::string& name);
