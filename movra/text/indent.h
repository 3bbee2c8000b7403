#pragma once

#include <cstddef>
#include <string_view>

namespace movra {
namespace text {

// An indented XML layout puts an element's text on a line of its own: a line break and the
// blanks of the end tag's indentation follow it. Read without whitespace normalisation, they
// end the text. Returns how many bytes at the end of `text` they take: a line feed or a
// carriage return and line feed, followed by blanks only; 0 when the text does not end so.
constexpr std::size_t endIndentLength(std::string_view text)
{
    std::size_t at = text.size();
    while (at > 0 && text[at - 1] == ' ')
        --at;
    if (at == 0 || text[at - 1] != '\n')
        return 0;
    --at;
    if (at > 0 && text[at - 1] == '\r')
        --at;
    return text.size() - at;
}

// The text without that end.
constexpr std::string_view withoutEndIndent(std::string_view text)
{
    return text.substr(0, text.size() - endIndentLength(text));
}

} // namespace text
} // namespace movra
