/*
 * Formats a signed microsecond count as the fixed-width row time.
 */
#include "RowTime.h"

#include <cstdio>
#include <stdexcept>

std::string rowTime(std::int64_t microseconds)
{
    const std::int64_t limit = 10000000LL * 1000000LL;
    const bool negative = microseconds < 0;
    // Only the magnitude is split, so no remainder ever comes out negative.
    if (microseconds >= limit || microseconds <= -limit / 10)
        throw std::out_of_range("row time out of range");
    // Example: -12345678 gives magnitude 12345678, split into 12 and 345678, and is written
    // "-000012.345678".
    const std::int64_t magnitude = negative ? -microseconds : microseconds;
    char text[24];
    std::snprintf(text, sizeof text, negative ? "-%06lld.%06lld" : "%07lld.%06lld",
                  static_cast<long long>(magnitude / 1000000), static_cast<long long>(magnitude % 1000000));
    return text;
}
