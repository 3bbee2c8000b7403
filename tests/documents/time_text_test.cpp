// The time texts of folder names, documents and rows.

#include "documents/TimeText.h"

#include <gtest/gtest.h>

#include <boost/date_time/posix_time/posix_time.hpp>

#include <cstdlib>
#include <ctime>
#include <stdexcept>

namespace {

// Microseconds become seven integer digits and six fraction digits; a negative time puts its minus
// sign in the first digit's place, so every text is 14 characters long.
TEST(RowTime, TextsKeepTheirWidthAndOrder)
{
    const struct {
        long long micro;
        const char* text;
    } cases[] = {
        {0, "0000000.000000"},
        {12345678, "0000012.345678"},
        {1000000, "0000001.000000"},
        {999999, "0000000.999999"},
        {9999999999999LL, "9999999.999999"},
        // The system clock set back behind the start.
        {-1, "-000000.000001"},
        {-8000000, "-000008.000000"},
        {-999999999999LL, "-999999.999999"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rowTime(c.micro), c.text) << c.micro;
}

TEST(RowTime, TimesThatDoNotFitThrow)
{
    // 10^13 microseconds needs eight integer digits, and -10^12 needs a sign plus seven, one more
    // than fits.
    EXPECT_THROW(rowTime(10000000LL * 1000000), std::out_of_range);
    EXPECT_THROW(rowTime(-1000000LL * 1000000), std::out_of_range);
    // INT64_MIN, whose negation overflows, is refused as well.
    EXPECT_THROW(rowTime(INT64_MIN), std::out_of_range);
}

// Hours widen as needed, so 100 hours gives "1000000"; 3723000001 is 1 h 2 min 3 s plus 1 µs,
// giving "010203.000001".
TEST(DurationText, HoursGrowAndTheFractionShowsOnlyWhenThere)
{
    const struct {
        long long micro;
        const char* text;
    } cases[] = {
        {0, "000000"},
        {1500000, "000001.500000"},
        {3723000001LL, "010203.000001"},
        {100LL * 3600 * 1000000, "1000000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(durationText(c.micro), c.text) << c.micro;
}

TEST(IsoTime, BasicAndExtendedFormsShowTheFractionOnlyWhenThere)
{
    using boost::posix_time::microseconds;
    using boost::posix_time::ptime;
    using boost::posix_time::time_from_string;
    // basicIsoSeconds drops the fraction, while the basic and extended forms add six digits only
    // when it is not zero.
    const ptime whole = time_from_string("2024-03-05 07:08:09");
    const struct {
        ptime time;
        const char* seconds;
        const char* basic;
        const char* extended;
    } cases[] = {
        {whole, "20240305T070809", "20240305T070809", "2024-03-05T07:08:09"},
        {whole + microseconds(1), "20240305T070809", "20240305T070809.000001", "2024-03-05T07:08:09.000001"},
        {whole + microseconds(999999), "20240305T070809", "20240305T070809.999999", "2024-03-05T07:08:09.999999"},
        {time_from_string("1999-12-31 23:59:59.5"), "19991231T235959", "19991231T235959.500000",
         "1999-12-31T23:59:59.500000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(basicIsoSeconds(c.time), c.seconds);
        EXPECT_EQ(basicIsoTime(c.time), c.basic);
        EXPECT_EQ(extendedIsoTime(c.time), c.extended);
        // The extended form must match Boost's own extended ISO text for every case.
        EXPECT_EQ(boost::posix_time::to_iso_extended_string(c.time), c.extended);
    }
    // A whole time in universal form gets a Z suffix and no fraction.
    EXPECT_EQ(universalIsoTime(whole), "2024-03-05T07:08:09Z");
}

TEST(IsoTime, LocalTimeFollowsTheZoneAndItsSummerTime)
{
    // TZ is saved and put back at the end so that later tests see the zone they started with.
    const char* before = std::getenv("TZ");
    const std::string saved = before ? before : "";
    // One hour east of UTC, with summer time from the last Sunday of March to the last Sunday of
    // October at 03:00.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
    using boost::posix_time::time_from_string;
    // In March the offset is one hour, so 09:30 UTC reads 10:30; in July it is two, so 23:00 UTC
    // moves into the next day.
    EXPECT_EQ(extendedIsoTime(toLocalTime(time_from_string("2024-03-05 09:30:12.25"))), "2024-03-05T10:30:12.250000");
    EXPECT_EQ(extendedIsoTime(toLocalTime(time_from_string("2024-07-01 23:00:00"))), "2024-07-02T01:00:00");
    if (before)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

} // namespace
