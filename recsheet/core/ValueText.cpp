#include "ValueText.h"

bool isInvalidFloatText(std::string_view text)
{
    // Views, not C strings: every float value of an export is looked up here.
    static constexpr std::string_view invalid[] = {"NaN.", "-Inf.", "+Inf.", "nan", "-nan", "inf", "-inf"};
    for (const std::string_view word : invalid)
        if (text == word)
            return true;
    return false;
}
