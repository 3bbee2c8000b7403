/*
 * Each public function builds its whole text first and passes it to traceLine in a single call.
 * The message texts of array size mismatches and over-long hex writes are also available on their
 * own, so a caller can reuse the exact traced words.
 */
#include "TreeTrace.h"

#include "movra/logging/trace_line.h"

using movra::logging::traceLine;

namespace {

void traceOutOfBounds(std::ostream& out, const char* what, unsigned address, unsigned count, std::size_t size)
{
    // For example, address 10, count 4 and size 12 give the message line, then "index: 10 size:
    // 4", then "data.size(): 12", the last two indented by seven blanks.
    traceLine(out, std::string(what) + "\n       index: " + std::to_string(address) +
                       " size: " + std::to_string(count) + "\n       data.size(): " + std::to_string(size));
}

// Two blanks a level of depth.
std::string indent(int depth)
{
    // A negative depth indents nothing; depth 3 gives six blanks.
    return std::string(static_cast<std::size_t>(depth > 0 ? depth : 0) * 2, ' ');
}

} // namespace

void traceBankWriteOutOfBounds(std::ostream& out, unsigned address, unsigned count, std::size_t size)
{
    traceOutOfBounds(out, "ERROR: Bank::writeData  -  write out of bounds", address, count, size);
}

void traceBankReadOutOfBounds(std::ostream& out, unsigned address, unsigned count, std::size_t size)
{
    traceOutOfBounds(out, "ERROR: Bank::readData  -  read out of bounds", address, count, size);
}

void traceFolderDecoded(std::ostream& out, int depth, const std::string& name)
{
    traceLine(out, indent(depth) + "DIR " + name);
}

void traceItemDecoded(std::ostream& out, int depth, int type, const std::string& path, unsigned count, int bankNumber)
{
    // The type is printed in decimal: type 0x30, path ":$DEVICE:X", count 4 and bank 2 at depth 1
    // give "  48 :$DEVICE:X[4] 2".
    traceLine(out, indent(depth) + std::to_string(type) + ' ' + path + '[' + std::to_string(count) + "] " +
                       std::to_string(bankNumber));
}

std::string arrayWriteSizeMismatchText()
{
    return "Array write size mismatch";
}

void traceArrayWriteSizeMismatch(std::ostream& out)
{
    traceLine(out, arrayWriteSizeMismatchText());
}

std::string hexWriteTooLongText(std::size_t digits, std::size_t length)
{
    return "Error hex data write: size should be " + std::to_string(digits) + " is " + std::to_string(length);
}

void traceHexWriteTooLong(std::ostream& out, std::size_t digits, std::size_t length)
{
    traceLine(out, hexWriteTooLongText(digits, length));
}

void traceLoadingFolder(std::ostream& out, const std::string& name)
{
    traceLine(out, "loading folder " + name);
}
