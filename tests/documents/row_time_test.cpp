// The row time text: fixed width, so that text order is time order.

#include "RowTime.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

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
    EXPECT_THROW(rowTime(10000000LL * 1000000), std::out_of_range);
    EXPECT_THROW(rowTime(-1000000LL * 1000000), std::out_of_range);
    EXPECT_THROW(rowTime(INT64_MIN), std::out_of_range);
}

} // namespace
