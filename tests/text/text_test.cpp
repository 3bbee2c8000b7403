/*
 * Checks two small text helpers against tables of cases: hexDigitValue on the ends of each digit
 * range and the characters just outside them, and startsWith on exact, shorter, case-differing and
 * empty texts and prefixes.
 */
#include "movra/text/hex.h"
#include "movra/text/prefix.h"

#include <gtest/gtest.h>

#include <string>

using movra::text::hexDigitValue;
using movra::text::startsWith;

// The ends of each range of digits and the characters just beside them, which an off-by-one
// in a range would let through.
TEST(TextRules, HexDigitValueTakesBothCasesAndNothingBesideThem)
{
    const struct {
        char c;
        int value;
    } cases[] = {
        {'0', 0},  {'9', 9},  {'a', 10}, {'f', 15}, {'A', 10}, {'F', 15},  {'/', -1},    {':', -1},
        {'`', -1}, {'g', -1}, {'@', -1}, {'G', -1}, {' ', -1}, {'\0', -1}, {'\xC0', -1},
    };
    // The character is printed as a number so that a failing control or high-bit character shows
    // readably; '\xC0' prints as negative where char is signed.
    for (const auto& entry : cases)
        EXPECT_EQ(hexDigitValue(entry.c), entry.value) << "character code " << int(entry.c);
}

TEST(TextRules, StartsWithComparesOnlyThePrefixLength)
{
    const struct {
        std::string text;
        std::string prefix;
        bool starts;
    } cases[] = {
        {"config/x", "config/", true},
        {"config/", "config/", true},
        {"config", "config/", false},
        {"Config/x", "config/", false},
        {"xconfig/", "config/", false},
        {"", "", true},
        {"abc", "", true},
        {"", "a", false},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(startsWith(entry.text, entry.prefix), entry.starts) << entry.text << " / " << entry.prefix;
}
