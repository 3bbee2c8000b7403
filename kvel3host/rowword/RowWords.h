#pragma once

#include "movra/text/space.h"
#include "typecodes/ArrayValue.h"
#include "typecodes/TypeCodes.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

// How the values of a recording row stand in its text. The recorder writes rows by these rules
// and the converter reads them back by them, so that every value comes back as its item gave
// it, whatever its kind and element count.
//
// A row holds the value texts of the recorded items in order, one blank before every value but
// the first. The words a value takes:
//  - an item without elements: none, whatever its kind (its value text is empty);
//  - a text item: one, as it is, or in double quotes when it would not come back as one word
//    (empty, holding white space, or beginning with a double quote), '"' and '\' inside behind
//    a backslash;
//  - a hex item: one, its digits;
//  - any other item: one an element, as its value text joins them with single blanks
//    (typecodes/ArrayValue.h).
// A reader splits a row at runs of white space, except that a word beginning with a double
// quote runs to its closing quote (a backslash inside takes the next character as it is; an
// unclosed quote runs to the end of the row) and stands for the text between the quotes.
namespace rowword {

// An array's value text goes into the row as it is: its elements are words of the row.
constexpr char separator = arrayvalue::separator;
constexpr char quote = '"';
constexpr char escape = '\\';

using movra::text::isSpace;

// Whether an item's value is one text, quoted where it would not read as one word: a text item
// with elements. An item without elements is no text.
constexpr bool isText(int type, unsigned count)
{
    return type == typecode::text && count > 0;
}

// The words an item's value takes in a row.
constexpr std::size_t wordsOf(int type, unsigned count)
{
    if (count == 0)
        return 0;
    return type == typecode::text || type == typecode::hex ? 1 : count;
}

// Whether a text would not come back from a row as the one word it is.
inline bool needsQuotes(std::string_view text)
{
    return text.empty() || text.front() == quote || std::any_of(text.begin(), text.end(), isSpace);
}

// Appends the words of one item's value, given as its value text; the caller puts the
// separator before every value but the first.
inline void appendWords(std::string& row, std::string_view valueText, int type, unsigned count)
{
    if (!isText(type, count) || !needsQuotes(valueText)) {
        row += valueText;
        return;
    }
    row += quote;
    for (char c : valueText) {
        if (c == quote || c == escape)
            row += escape;
        row += c;
    }
    row += quote;
}

// One word of a row: [begin, end), its quotes included.
struct Word {
    std::size_t begin, end;
    bool quoted;
};

// The next word at or after `at`, which moves behind it; false at the end of the row.
inline bool nextWord(std::string_view row, std::size_t& at, Word& word)
{
    while (at < row.size() && isSpace(row[at]))
        ++at;
    if (at == row.size())
        return false;
    word.begin = at;
    word.quoted = row[at] == quote;
    if (word.quoted) {
        for (++at; at < row.size(); ++at) {
            if (row[at] == escape) {
                ++at;
            } else if (row[at] == quote) {
                ++at;
                break;
            }
        }
        at = std::min(at, row.size());
    } else {
        while (at < row.size() && !isSpace(row[at]))
            ++at;
    }
    word.end = at;
    return true;
}

// Appends the text a quoted word (its opening quote first) stands for.
inline void appendUnquoted(std::string& to, std::string_view word)
{
    for (std::size_t i = 1; i < word.size(); ++i) {
        const char c = word[i];
        if (c == escape && i + 1 < word.size())
            to += word[++i];
        else if (c == quote)
            return;
        else
            to += c;
    }
}

} // namespace rowword
