/*
 * Formats times as text for folder names, documents and rows. Date and clock fields are printed
 * with snprintf from the parts of a Boost ptime. A six-digit fraction is appended only when the
 * microseconds are not zero. rowTime and durationText take a microsecond count instead of a ptime;
 * rowTime bounds its input and durationText does not.
 */
#include "TimeText.h"

#include <boost/date_time/c_local_time_adjustor.hpp>
#include <boost/date_time/posix_time/posix_time_types.hpp>

#include <cinttypes>
#include <cstdio>
#include <stdexcept>

namespace {

const std::int64_t microsPerSecond = 1000000;

// Appends ".ffffff" when the microseconds are not zero.
void appendFraction(std::string& text, std::int64_t micros)
{
    if (micros == 0)
        return;
    char fraction[16];
    // micros is below one million here, so 1500 prints ".001500".
    std::snprintf(fraction, sizeof fraction, ".%06" PRId64, micros);
    text += fraction;
}

std::int64_t fractionOf(const boost::posix_time::ptime& time)
{
    // For an ordinary ptime, time_of_day lies within one day and is not negative, so the remainder
    // is between 0 and 999999.
    return time.time_of_day().total_microseconds() % microsPerSecond;
}

std::string isoSeconds(const boost::posix_time::ptime& time, const char* format)
{
    const boost::gregorian::date day = time.date();
    const boost::posix_time::time_duration clock = time.time_of_day();
    char text[64];
    std::snprintf(text, sizeof text, format, static_cast<int>(day.year()), static_cast<int>(day.month()),
                  static_cast<int>(day.day()), static_cast<int>(clock.hours()), static_cast<int>(clock.minutes()),
                  static_cast<int>(clock.seconds()));
    return text;
}

} // namespace

std::string basicIsoSeconds(const boost::posix_time::ptime& time)
{
    return isoSeconds(time, "%04d%02d%02dT%02d%02d%02d");
}

std::string basicIsoTime(const boost::posix_time::ptime& time)
{
    std::string text = basicIsoSeconds(time);
    appendFraction(text, fractionOf(time));
    return text;
}

std::string extendedIsoTime(const boost::posix_time::ptime& time)
{
    std::string text = isoSeconds(time, "%04d-%02d-%02dT%02d:%02d:%02d");
    appendFraction(text, fractionOf(time));
    return text;
}

std::string universalIsoTime(const boost::posix_time::ptime& universal)
{
    return extendedIsoTime(universal) + "Z";
}

// The conversion goes through the C library's local time rules, so the result follows the
// process's time zone setting.
boost::posix_time::ptime toLocalTime(const boost::posix_time::ptime& universal)
{
    return boost::date_time::c_local_adjustor<boost::posix_time::ptime>::utc_to_local(universal);
}

std::string localDateTime()
{
    return basicIsoTime(boost::posix_time::microsec_clock::local_time());
}

std::string universalDateTime()
{
    return extendedIsoTime(boost::posix_time::microsec_clock::universal_time());
}

std::string rowTime(std::int64_t microseconds)
{
    // limit is 10,000,000 s in microseconds; the negative bound is a tenth of that because "-"
    // takes the place of one digit.
    const std::int64_t limit = 10000000LL * microsPerSecond;
    const bool negative = microseconds < 0;
    // Only the magnitude is split, so no remainder ever comes out negative.
    if (microseconds >= limit || microseconds <= -limit / 10)
        throw std::out_of_range("row time out of range");
    const std::int64_t magnitude = negative ? -microseconds : microseconds;
    char text[24];
    std::snprintf(text, sizeof text, negative ? "-%06" PRId64 ".%06" PRId64 : "%07" PRId64 ".%06" PRId64,
                  magnitude / microsPerSecond, magnitude % microsPerSecond);
    return text;
}

std::string durationText(std::int64_t microseconds)
{
    // Example: 3723000000 µs gives 3723 s, which splits into 1 hour, 2 minutes and 3 seconds and
    // prints "010203" with no fraction.
    const std::int64_t seconds = microseconds / microsPerSecond;
    char text[48];
    // Hours are not taken modulo 24, so 100 hours print as "1000000", with three digits of hours.
    std::snprintf(text, sizeof text, "%02" PRId64 "%02" PRId64 "%02" PRId64, seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
    std::string result = text;
    appendFraction(result, microseconds % microsPerSecond);
    return result;
}
