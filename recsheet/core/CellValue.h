#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

// A typed cell value: a text (the empty text is an empty cell), a boolean or a number.
using CellValue = std::variant<std::string, bool, double>;

// The cell value of a value text for a type name:
// - the empty text gives the empty text, whatever the type;
// - "Boolean": true for exactly "true", false for anything else;
// - "Integer": the decimal integer at the start of the text as atoi reads it (blanks skipped,
//   a sign, digits up to the first non-digit, 0 without digits), as the nearest double: exact
//   up to 2^53, beyond that rounded (a 64-bit value keeps its magnitude, not its last digits:
//   9007199254740993 gives 9007199254740992), and infinite past the largest double;
// - "Float": the number at the start of the text as strtod reads it with "." as the decimal
//   point, whatever the locale (0 without one); "nan" and "inf" texts give NaN and infinity;
// - any other type name: the text itself.
CellValue makeCellValue(std::string_view text, std::string_view typeName);

// Splits the text into words at blanks as a command shell does, with double quotes, single
// quotes and the backslash quoting: two blanks in a row give an empty word between them, the
// empty text one empty word, and a word left open in quotes or behind a last backslash is
// dropped. Only blank, quotes and backslash are special, and a backslash makes the next
// special character, wherever it stands, an ordinary one.
std::vector<std::string> splitWords(const std::string& text);
