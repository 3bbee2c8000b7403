#pragma once

#include <string>
#include <utility>

namespace movra::config {

// The text before and after the last separator; without one, an empty first part and the
// whole text as second.
inline std::pair<std::string, std::string> splitAtLast(const std::string& text, char separator)
{
    const std::size_t at = text.rfind(separator);
    if (at == std::string::npos)
        return {std::string(), text};
    return {text.substr(0, at), text.substr(at + 1)};
}

} // namespace movra::config
