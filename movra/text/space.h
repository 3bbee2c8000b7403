#pragma once

namespace movra {
namespace text {

// White space as the C locale has it (blank, tab, line feed, vertical tab, form feed, carriage
// return), whatever locale the process has set: what separates the words of a recorded row,
// the leading blanks of a number and of an ini line, and what may follow a tag name.
constexpr bool isSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

} // namespace text
} // namespace movra
