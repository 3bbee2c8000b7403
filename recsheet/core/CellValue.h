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
// - "Integer": a text that reads whole as an integer (NumberText.h: readsAsInteger), as the
//   nearest double: exact up to 2^53, beyond that rounded (a 64-bit value keeps its magnitude,
//   not its last digits: 9007199254740993 gives 9007199254740992), and infinite past the
//   largest double; any other text ("12abc", "1.5", " 5") the text itself;
// - "Float": a text that reads whole as a float (readsAsFloat) as strtod reads it with "." as
//   the decimal point, whatever the locale; "nan" and "inf" texts give NaN and infinity; any
//   other text ("0x10", "1,5", "true") the text itself;
// - any other type name: the text itself.
CellValue makeCellValue(std::string_view text, std::string_view typeName);

// Splits the text into words at blanks as a command shell does, with double quotes, single
// quotes and the backslash quoting: two blanks in a row give an empty word between them, the
// empty text one empty word, and a word left open in quotes or behind a last backslash is
// dropped. Only blank, quotes and backslash are special, and a backslash makes the next
// special character, wherever it stands, an ordinary one.
std::vector<std::string> splitWords(const std::string& text);
