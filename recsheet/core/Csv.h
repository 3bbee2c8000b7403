#pragma once

#include <string>
#include <string_view>

// A field as RFC 4180 wants it: in double quotes, with its quotes doubled, when it holds a
// comma, a quote, a carriage return or a line feed; otherwise as it is. Bytes pass as they
// are.
void appendCsvField(std::string& line, std::string_view field);

// The time offset of a row from its dtime text ("0000012.345678" gives "12.345678"): the
// zero padding of a plain decimal number dropped; any other text as it is.
std::string timeOffsetText(const std::string& dtime);
