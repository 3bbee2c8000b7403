/*
 * Writes one value into a recording row, quoting and escaping a text item's value only when a
 * reader splitting at whitespace would not get it back as one word.
 */
#include "RowWord.h"

namespace {

constexpr char quote = '"';
constexpr char escape = '\\';

bool isWhitespace(char c)
{
    // '\t' through '\r' takes in tab, newline, vertical tab, form feed and carriage return.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool needsQuotes(const std::string& text)
{
    if (text.empty() || text.front() == quote)
        return true;
    for (char c : text)
        if (isWhitespace(c))
            return true;
    return false;
}

} // namespace

void appendRowWord(std::string& row, const std::string& valueText, bool textItem)
{
    if (!textItem || !needsQuotes(valueText)) {
        row += valueText;
        return;
    }
    row += quote;
    // For example, say "hi" becomes "say \"hi\"".
    for (char c : valueText) {
        if (c == quote || c == escape)
            row += escape;
        row += c;
    }
    row += quote;
}
