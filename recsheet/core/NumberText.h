#pragma once

#include <optional>
#include <string_view>

// Numbers in value texts, read as the C library's strtod reads them in the "C" locale, to
// the last bit, whatever the program's locale: the number at the start of the text, 0 when
// there is none.
double readNumber(std::string_view text);

// The quick way for the texts a recording is made of: the whole text a plain decimal number
// (a sign, digits, at most one point, no exponent) whose digits and scale a double holds
// exactly, so that one rounding gives what strtod gives. Nothing for every other text, which
// strtod then reads.
std::optional<double> readPlainDecimal(std::string_view text);
