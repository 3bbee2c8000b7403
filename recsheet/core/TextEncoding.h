#pragma once

#include <string>

// Documents carry texts as single bytes in the Windows code page 1252 (the server passes
// the device's bytes through, and Windows programs read them so); the workbook stores
// Unicode. Returns text itself when it is plain ASCII, else its UTF-8 form built in scratch.
const std::string& windows1252ToUtf8(const std::string& text, std::string& scratch);

// File names are the file system's bytes, UTF-8 on a usual Linux system; a name that is not
// UTF-8 is read as code page 1252 like the documents' texts.
std::string fileNameToUtf8(const std::string& name);
