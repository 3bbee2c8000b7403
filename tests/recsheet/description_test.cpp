/*
 * Tests how a data point description turns its texts into numbers and kinds, and how a value text
 * is recognized as a non-finite float. A helper builds a description from type, bank and size
 * alone. Tables then pair each input with the kind flags, unit name or storage word it must
 * report. The conversion checks show that only plain decimal integers are accepted, and that
 * anything else throws boost::bad_lexical_cast.
 */
#include "recsheet/core/DpDescription.h"
#include "recsheet/core/ValueText.h"

#include <boost/lexical_cast.hpp>

#include <gtest/gtest.h>

#include <string>

namespace {

// Passes type, bank and size as decimal text, so they go through the same conversion as texts read
// from a recording.
DpDescription described(int type, int bank, int size)
{
    return DpDescription("x", std::to_string(type), std::to_string(bank), std::to_string(size), "1", "0x00000000", "");
}

// One expected outcome per row: the four kind flags and the unit name for a type code and element
// count.
struct Kinds {
    int type;
    int size;
    bool isFloat, isInteger, isBoolean, isArray;
    const char* unit;
};

TEST(DpDescription, KindsAndUnitsFollowTheTypeCode)
{
    // The rows with size 0 and -3 show that a count below one makes no array and leaves the
    // integer kind as it is.
    const Kinds cases[] = {
        {0x51, 1, true, false, false, false, "volt"},
        {0x63, 1, true, false, false, false, "watt"},
        {0x67, 1, true, false, false, false, "second"},
        {0x58, 1, true, false, false, false, ""},
        {0x50, 1, true, false, false, false, ""},
        {0x31, 1, false, true, false, false, ""},   // units only for float kinds
        {0x11, 32, false, false, false, false, ""}, // text: one value whatever its size
        {0x12, 32, false, false, false, false, ""}, // hex
        {0x10, 4, false, true, false, true, ""},
        {0x13, 4, false, true, false, true, ""},
        {0x00, 1, false, false, true, false, ""},
        {0x00, 8, false, false, true, true, ""},
        {0xFF, 2, false, false, false, true, ""},  // a folder code: no kind, array by size
        {0x111, 1, false, true, false, false, ""}, // kind 0x10 but not the text code itself
        {0x40, 0, false, true, false, false, ""},
        {0x40, -3, false, true, false, false, ""},
    };
    for (const Kinds& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " size " << c.size);
        const DpDescription d = described(c.type, 5, c.size);
        EXPECT_EQ(d.isFloat(), c.isFloat);
        EXPECT_EQ(d.isInteger(), c.isInteger);
        EXPECT_EQ(d.isBoolean(), c.isBoolean);
        EXPECT_EQ(d.isArray(), c.isArray);
        EXPECT_EQ(d.unitName(), c.unit);
    }
}

TEST(DpDescription, StorageWordsByBank)
{
    const char* const words[] = {"constant", "[constant]", "static_rw", "static",
                                 "[static]", "dynamic_rw", "dynamic",   "[dynamic]"};
    // Banks 0 to 7 index the words in order, so bank 5 is "dynamic_rw"; 8 and -1 lie outside and
    // give an empty word.
    for (int bank = 0; bank < 8; ++bank)
        EXPECT_EQ(described(0x51, bank, 1).bankName(), words[bank]);
    EXPECT_EQ(described(0x51, 8, 1).bankName(), "");
    EXPECT_EQ(described(0x51, -1, 1).bankName(), "");
}

TEST(DpDescription, KeepsTextsAndConvertsOnlyDecimalIntegers)
{
    // A leading plus sign and leading zeros are accepted, and "-0" gives 0; the empty id and
    // linkid stay empty texts.
    const DpDescription d("$SERIAL", "+81", "0005", "-0", "", "", "1.5 2.5");
    EXPECT_EQ(d.name, "$SERIAL");
    EXPECT_EQ(d.type, 81);
    EXPECT_EQ(d.bank, 5);
    EXPECT_EQ(d.size, 0);
    EXPECT_EQ(d.id, "");
    EXPECT_EQ(d.linkid, "");
    EXPECT_EQ(d.value, "1.5 2.5");

    // Blanks on either side, a hex prefix, a fraction, empty text, one past the 32-bit int maximum
    // and trailing letters each fail, for type, bank and size alike.
    for (const char* bad : {" 81", "81 ", "0x51", "8.0", "", "2147483648", "8a"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(DpDescription("x", bad, "1", "1", "", "", ""), boost::bad_lexical_cast);
        EXPECT_THROW(DpDescription("x", "81", bad, "1", "", "", ""), boost::bad_lexical_cast);
        EXPECT_THROW(DpDescription("x", "81", "1", bad, "", "", ""), boost::bad_lexical_cast);
    }
    try {
        DpDescription("x", "81", "1", "", "", "", "");
        FAIL();
    } catch (const boost::bad_lexical_cast& e) {
        EXPECT_STREQ(e.what(), "bad lexical cast: source type value could not be interpreted as target");
    }
}

TEST(ValueText, NonFiniteFloatsInEveryServersSpelling)
{
    // "NaN" without the dot, "Inf." without a sign, "infinity", a trailing blank and an empty text
    // are not taken as invalid.
    for (const char* invalid : {"NaN.", "-Inf.", "+Inf.", "nan", "-nan", "inf", "-inf"})
        EXPECT_TRUE(isInvalidFloatText(invalid)) << invalid;
    for (const char* valid : {"1.5", "", "NaN", "Inf.", "infinity", "-1e308", "nan "})
        EXPECT_FALSE(isInvalidFloatText(valid)) << valid;
}

} // namespace
