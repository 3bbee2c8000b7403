#pragma once

#include <string_view>

namespace movra {
namespace text {

// Whether text begins with prefix (an empty prefix begins every text).
constexpr bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

} // namespace text
} // namespace movra
