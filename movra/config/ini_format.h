#pragma once

#include <map>
#include <string>

namespace movra::config {

// Section name to (key to value), both levels in byte-wise order of the names.
using IniSections = std::map<std::string, std::map<std::string, std::string>>;

// Reads the text of an ini file. Malformed lines are skipped; nothing is reported.
IniSections parseIni(const std::string& text);

// The text of an ini file holding sections, in the form that parseIni reads back.
std::string formatIni(const IniSections& sections);

} // namespace movra::config
