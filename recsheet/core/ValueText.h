#pragma once

#include <string_view>

// True for the texts that stand for a float value that is not a number or infinite:
// "NaN.", "-Inf." and "+Inf." as a Windows server writes them, and "nan", "-nan", "inf"
// and "-inf" as a server on Linux does. Such values are shown as invalid, not as numbers.
bool isInvalidFloatText(std::string_view text);
