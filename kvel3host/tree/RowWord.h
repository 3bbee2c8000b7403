#pragma once

#include <string>

// How an item's value text stands in a recording row, where the values are joined by blanks
// and a reader splits them at whitespace again. A text item's value that would not come
// back as one word (empty, holding whitespace, or beginning with a double quote) is written
// in double quotes, with '"' and '\' inside behind a backslash; "" is the empty text. Every
// other value, and every other text, is written as it is.
void appendRowWord(std::string& row, const std::string& valueText, bool textItem);
