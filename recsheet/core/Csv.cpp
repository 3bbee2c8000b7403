/*
 * Provides quoting for CSV fields and turns a row's dtime text into its time offset.
 */
#include "Csv.h"

#include <cstring>

namespace {

bool needsQuotes(std::string_view field)
{
    // One pass over the field, each character compared with the four that need quotes.
    for (char c : field)
        if (c == ',' || c == '"' || c == '\r' || c == '\n')
            return true;
    return false;
}

} // namespace

void appendCsvField(std::string& line, std::string_view field)
{
    if (!needsQuotes(field)) {
        line += field;
        return;
    }
    // Each quote is doubled on the same pass, so a"b is written as "a""b".
    line += '"';
    for (char c : field) {
        if (c == '"')
            line += '"';
        line += c;
    }
    line += '"';
}

std::string timeOffsetText(const std::string& dtime)
{
    const std::size_t point = dtime.find('.');
    const std::size_t whole = point == std::string::npos ? dtime.size() : point;
    const auto digitsOnly = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i)
            if (dtime[i] < '0' || dtime[i] > '9')
                return false;
        return true;
    };
    // The text is returned unchanged when the part before the point is empty (".5" or ""), or when
    // either part holds a non-digit. "12." passes, because its empty fraction counts as all
    // digits.
    if (whole == 0 || !digitsOnly(0, whole) || (point != std::string::npos && !digitsOnly(point + 1, dtime.size())))
        return dtime;
    std::size_t first = 0;
    // Stops one short of the point, so an all-zero whole part keeps one digit: "000.5" gives
    // "0.5".
    while (first + 1 < whole && dtime[first] == '0')
        ++first;
    return dtime.substr(first);
}
