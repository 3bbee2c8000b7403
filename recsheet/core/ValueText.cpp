#include "ValueText.h"

#include <cstring>

bool isInvalidFloatText(std::string_view text)
{
    // Views, not C strings: every float value of an export is looked up here.
    static constexpr std::string_view invalid[] = {"NaN.", "-Inf.", "+Inf.", "nan", "-nan", "inf", "-inf"};
    for (const std::string_view word : invalid)
        if (text == word)
            return true;
    return false;
}

void dropLineBreakReturns(std::string& text)
{
    if (std::memchr(text.data(), '\r', text.size()) == nullptr)
        return;
    std::string kept;
    kept.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool atLineBreak = i == 0 || i + 1 == text.size() || text[i - 1] == ' ' || text[i + 1] == ' ';
        if (text[i] != '\r' || !atLineBreak)
            kept.push_back(text[i]);
    }
    text.swap(kept);
}
