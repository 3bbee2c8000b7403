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

// Whether the whole text is an integer as a recording writes one: an optional sign and
// decimal digits, nothing before or after them ("-5", "+5", "007", "18446744073709551615";
// not "1.5", "12abc", " 5", "0x10").
bool readsAsInteger(std::string_view text);

// Whether the whole text is a float as a recording writes one: a decimal number with an
// optional sign, point and exponent ("1.5", "-2e-30", "1e+20", ".5"), or a text that stands
// for a float that is not a number or infinite (ValueText.h); not "0x10", "1,5", "true", "1e".
bool readsAsFloat(std::string_view text);
