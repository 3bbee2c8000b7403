#pragma once

#include <string_view>

namespace movra {
namespace xml {

// XML 1.0 admits no control character below 0x20 but tab, line feed and carriage return, not
// even as a character reference: a document that holds one is rejected by standard parsers.
inline bool isForbiddenControl(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 && u != '\t' && u != '\n' && u != '\r';
}

// Whether the text holds such a byte.
bool holdsForbiddenControl(std::string_view text);

// What the writer puts in place of such a byte: one byte, so that texts keep their lengths, and
// no blank, so that the words of a recorded row stay as they were.
constexpr char controlReplacement = '?';

} // namespace xml
} // namespace movra
