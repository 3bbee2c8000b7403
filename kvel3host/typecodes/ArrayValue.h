#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

// How an array's elements stand in its value text: its element texts one blank apart. The
// server reads and writes array values so (tree/Data), a recording row carries them so
// (rowword/RowWords.h) and the converter takes them apart so; header only.
namespace arrayvalue {

constexpr char separator = ' ';

// Appends one element text to an array's value text, the blank before every element but the
// first.
inline void appendElement(std::string& value, std::string_view element, bool first)
{
    if (!first)
        value += separator;
    value += element;
}

// Calls take with each element text of an array's value text, from the first, at most `most`
// of them: the texts between single blanks, so two blanks in a row hold an empty element between
// them, a blank at the end an empty last one, and the empty text one empty element.
template <class Take>
void forEachElement(std::string_view value, std::size_t most, Take take)
{
    for (std::size_t at = 0; at <= value.size() && most > 0; --most) {
        const std::size_t blank = std::min(value.find(separator, at), value.size());
        take(value.substr(at, blank - at));
        at = blank + 1;
    }
}

} // namespace arrayvalue
