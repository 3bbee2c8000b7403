/*
 * Tests how Data<T> converts an item's bytes to and from text. getValueString shows the bytes as
 * numbers, text or hex digits by type code; setValueString parses text and stores it without
 * marking bytes; valueBytes reports refusals by throwing ValueRefused. Item gives one item its own
 * BankMap in bank 2, so bytes and setBytes see exactly that item's bytes. A fresh bank holds 0x2A
 * everywhere, which shows that a refused write stored nothing.
 */
#include "tree/Data.h"
#include "tree/ValueWrites.h"

#include <boost/lexical_cast.hpp>

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// One item of T alone in bank 2.
template <class T>
struct Item {
    // The item holds `count` elements of count * sizeof(T) bytes; as the first item in a fresh map
    // it lands at offset 0.
    Item(int type, std::uint32_t count) : data(banks, type, 0, 2, count, std::uint32_t(count * sizeof(T)), 1) {}
    Bytes bytes() const
    {
        Bytes out(data.size);
        data.bank->readData(out.data(), data.offset, data.size);
        return out;
    }
    void setBytes(const Bytes& in) { data.bank->writeData(in.data(), data.offset, unsigned(in.size())); }
    template <class V>
    void setElements(const std::vector<V>& values)
    {
        // Copies the host's own bytes of the values; the expected texts assume little-endian
        // order, in which 34 12 reads as 4660.
        Bytes raw(values.size() * sizeof(V));
        std::memcpy(raw.data(), values.data(), raw.size());
        setBytes(raw);
    }

    BankMap banks;
    Data<T> data;
};

template <class T>
std::string textOf(int type, const Bytes& raw)
{
    Item<T> item(type, std::uint32_t(raw.size() / sizeof(T)));
    item.setBytes(raw);
    return item.data.getValueString();
}

// Stores `text` into an item holding `before` and gives the bytes afterwards.
template <class T>
Bytes bytesAfter(int type, const Bytes& before, const std::string& text)
{
    Item<T> item(type, std::uint32_t(before.size() / sizeof(T)));
    item.setBytes(before);
    item.data.setValueString(text);
    // Fresh bytes come marked 1, plus the trailing 0 entry; they must still read so after the
    // store, with no byte turned into a write mark.
    std::vector<std::int32_t> stillToRead(before.size() + 1, Bank::updateRequested);
    stillToRead.back() = Bank::clean;
    EXPECT_EQ(item.data.bank->state(), stillToRead) << "setValueString must not mark for writing";
    return item.bytes();
}

TEST(ValueText, ReadsEveryKindAsItsTypeCodeSays)
{
    // 8- and 32-bit integers read as signed numbers, 16 and 64 bits as unsigned.
    EXPECT_EQ(textOf<bool>(0x00, {1, 0, 7}), "true false true");
    // 0xC8 read as a signed byte is 200 - 256 = -56, and type 0x13 reads it the same way.
    EXPECT_EQ(textOf<unsigned char>(0x10, {0xC8, 0x7F, 0x80}), "-56 127 -128");
    EXPECT_EQ(textOf<unsigned char>(0x13, {0xC8}), "-56");
    EXPECT_EQ(textOf<unsigned short>(0x20, {0xFF, 0xFF, 0x34, 0x12}), "65535 4660");
    // All ones read as -1 at 32 bits but as 2^64 - 1 at 64 bits.
    EXPECT_EQ(textOf<unsigned int>(0x30, {0xFF, 0xFF, 0xFF, 0xFF}), "-1");
    // Little-endian 10 10 03 10 is 0x10031010 = 268636176.
    EXPECT_EQ(textOf<unsigned int>(0x30, {0x10, 0x10, 0x03, 0x10}), "268636176");
    EXPECT_EQ(textOf<unsigned long long>(0x40, Bytes(8, 0xFF)), "18446744073709551615");
    EXPECT_EQ(textOf<unsigned char>(0x10, {}), "");

    Item<float> f(0x51, 3);
    f.setElements<float>({0.1f, 1.5f, -2000.0f});
    // Non-exact values print with 9 significant digits for float and 17 for double, while 1.5 and
    // -2000 stay short, so each text reads back to the same bits.
    EXPECT_EQ(f.data.getValueString(), "0.100000001 1.5 -2000");
    Item<double> d(0x67, 2);
    d.setElements<double>({0.1, 1e300});
    EXPECT_EQ(d.data.getValueString(), "0.10000000000000001 1.0000000000000001e+300");
}

TEST(ValueText, TextAndHexBytes)
{
    // A text item ends at its first zero byte, or with no zero byte at the end of the item.
    EXPECT_EQ(textOf<unsigned char>(0x11, {'A', 'B', 0, 'C', 'D', 'E', 'F', 'G'}), "AB");
    EXPECT_EQ(textOf<unsigned char>(0x11, {'A', 'B', 'C'}), "ABC");
    // Two lowercase digits per byte, in byte order.
    EXPECT_EQ(textOf<unsigned char>(0x12, {0x0A, 0x1B, 0xFF}), "0a1bff");
}

struct WriteCase {
    const char* text;
    Bytes expected;
};

TEST(ValueText, WritesIntegersByTheirLowBits)
{
    const std::vector<std::pair<std::string, Bytes>> bytes8 = {
        {"-56", {0xC8}}, {"200", {0xC8}}, {"256", {0x00}}, {"+5", {0x05}}};
    for (const auto& [text, expected] : bytes8)
        EXPECT_EQ(bytesAfter<unsigned char>(0x10, {0}, text), expected) << text;
    // 70000 = 0x11170; its low 16 bits 0x1170 are stored little-endian as 70 11.
    EXPECT_EQ(bytesAfter<unsigned short>(0x20, {0, 0}, "70000"), (Bytes{0x70, 0x11}));
    EXPECT_EQ(bytesAfter<unsigned short>(0x20, {0, 0}, "-1"), (Bytes{0xFF, 0xFF}));
    EXPECT_EQ(bytesAfter<unsigned int>(0x30, {0, 0, 0, 0}, "-1"), Bytes(4, 0xFF));
    EXPECT_EQ(bytesAfter<unsigned int>(0x30, {0, 0, 0, 0}, "268636176"), (Bytes{0x10, 0x10, 0x03, 0x10}));
    EXPECT_EQ(bytesAfter<unsigned long long>(0x40, Bytes(8, 0), "18446744073709551615"), Bytes(8, 0xFF));
    // Only "true" gives 1; any other word, "yes" included, gives 0.
    EXPECT_EQ(bytesAfter<bool>(0x00, {7, 7, 7}, "true false yes"), (Bytes{1, 0, 0}));
}

TEST(ValueText, RefusesTokensThatAreNotNumbersOfTheKind)
{
    // 32-bit items take the signed range, so 4294967295 and 2147483648 are too large and
    // -2147483649 too small; a hex prefix, leading whitespace, fraction or exponent is refused,
    // and the bytes stay 0x2A.
    for (const char* token : {"4294967295", "2147483648", "-2147483649", "0x10", "\t1", "1.5", "abc", "1e3", "-"}) {
        Item<unsigned int> item(0x30, 1);
        EXPECT_THROW(item.data.setValueString(token), boost::bad_lexical_cast) << token;
        EXPECT_EQ(item.bytes(), Bytes(4, 0x2A));
    }
    // 64-bit items refuse 2^64, a negative number and trailing characters.
    for (const char* token : {"18446744073709551616", "-1", "1x"}) {
        Item<unsigned long long> item(0x40, 1);
        EXPECT_THROW(item.data.setValueString(token), boost::bad_lexical_cast) << token;
    }
    // As stream extraction reads them: no words for NaN or infinity, nothing beyond the range.
    for (const char* token :
         {"1.5.", "x", "1e999", "nan", "NaN", "nan(1)", "inf", "-inf", "+INF", "infinity", "-Infinity", "0x1p3"}) {
        Item<double> item(0x60, 1);
        EXPECT_THROW(item.data.setValueString(token), boost::bad_lexical_cast) << token;
        Item<float> single(0x50, 2);
        // The second element fails, and both floats keep their 0x2A bytes, so the good first
        // element is not stored either.
        EXPECT_THROW(single.data.setValueString(std::string("1 ") + token), boost::bad_lexical_cast) << token;
        EXPECT_EQ(single.bytes(), Bytes(8, 0x2A)) << token;
    }
    Item<float> single(0x50, 1);
    // 1e39 lies above the largest float (about 3.4e38).
    EXPECT_THROW(single.data.setValueString("1e39"), boost::bad_lexical_cast);
    try {
        Item<unsigned short> item(0x20, 1);
        item.data.setValueString("x");
        FAIL();
    } catch (const boost::bad_lexical_cast& e) {
        // The message is boost::bad_lexical_cast's own.
        EXPECT_STREQ(e.what(), "bad lexical cast: source type value could not be interpreted as target");
    }
}

// A text whose elements do not all convert stores nothing.
TEST(ValueText, PartialConversionStoresNothing)
{
    Item<unsigned short> item(0x20, 3);
    item.setElements<unsigned short>({7, 8, 9});
    EXPECT_THROW(item.data.setValueString("1 x 3"), boost::bad_lexical_cast);
    EXPECT_EQ(item.data.getValueString(), "7 8 9");
    item.data.setValueString("1 2 3");
    EXPECT_EQ(item.data.getValueString(), "1 2 3");
}

TEST(ValueText, WrongElementCountIsReportedAndChangesNothing)
{
    // "1  2 3", " 1 2 3" and "1 2 3 " hold three numbers but are refused as a size mismatch as
    // well, so an extra space counts as an element.
    for (const char* text : {"", "1 2", "1  2 3", " 1 2 3", "1 2 3 ", "1 2 3 4"}) {
        Item<unsigned short> item(0x20, 3);
        testing::internal::CaptureStderr();
        item.data.setValueString(text);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Array write size mismatch\n") << text;
        EXPECT_EQ(item.bytes(), Bytes(6, 0x2A));
        // A write request is told, by the same words.
        testing::internal::CaptureStderr();
        // valueBytes prints the message too; capturing stderr keeps it out of the test output.
        EXPECT_THROW(item.data.valueBytes(text), ValueRefused) << text;
        testing::internal::GetCapturedStderr();
    }
}

TEST(ValueText, FloatingTextsRoundTrip)
{
    Item<double> d(0x60, 1);
    d.setElements<double>({0.1});
    const std::string text = d.data.getValueString();
    d.setElements<double>({0.0});
    // Parsing the printed text restores exactly 0.1, not a nearby double.
    d.data.setValueString(text);
    double back;
    std::memcpy(&back, d.bytes().data(), sizeof back);
    EXPECT_EQ(back, 0.1);

    // Every finite value text reads back to the same bits, so a configuration download can be
    // uploaded again.
    for (double value : {std::numeric_limits<double>::denorm_min(), -0.0, std::numeric_limits<double>::max()}) {
        Item<double> a(0x60, 1), b(0x60, 1);
        a.setElements<double>({value});
        b.data.setValueString(a.data.getValueString());
        EXPECT_EQ(b.bytes(), a.bytes()) << a.data.getValueString();
    }
    for (float value : {std::numeric_limits<float>::denorm_min(), -0.0f, std::numeric_limits<float>::max()}) {
        Item<float> a(0x50, 1), b(0x50, 1);
        a.setElements<float>({value});
        b.data.setValueString(a.data.getValueString());
        EXPECT_EQ(b.bytes(), a.bytes()) << a.data.getValueString();
    }
    // A value that is not finite is shown, but its text is no value to write.
    for (double value : {std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::infinity()}) {
        Item<double> a(0x60, 1), b(0x60, 1);
        a.setElements<double>({value});
        EXPECT_THROW(b.data.setValueString(a.data.getValueString()), boost::bad_lexical_cast)
            << a.data.getValueString();
    }

    Item<float> f(0x55, 2);
    f.data.setValueString("0.100000001 -2e3");
    EXPECT_EQ(f.data.getValueString(), "0.100000001 -2000");
    // std::to_string writes fixed notation with six decimals, which still parses back to the
    // largest float.
    f.data.setValueString(std::to_string(std::numeric_limits<float>::max()) + " 1.5");
    EXPECT_EQ(f.data.getValueString(), "3.40282347e+38 1.5");
}

TEST(ValueText, TextItemsCutAndFill)
{
    const Bytes full = Bytes(8, 'x');
    // The 8-byte item cuts a longer text, zero-fills a shorter one, and keeps spaces as
    // characters.
    EXPECT_EQ(bytesAfter<unsigned char>(0x11, full, "ABCDEFGHIJ"), Bytes({'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'}));
    EXPECT_EQ(bytesAfter<unsigned char>(0x11, full, "AB"), Bytes({'A', 'B', 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(bytesAfter<unsigned char>(0x11, full, ""), Bytes(8, 0));
    EXPECT_EQ(bytesAfter<unsigned char>(0x11, full, "a b c"), Bytes({'a', ' ', 'b', ' ', 'c', 0, 0, 0}));
}

TEST(ValueText, HexItemsTakeBothCasesAndPadOnTheLeft)
{
    const std::vector<WriteCase> cases = {
        {"a", {0x00, 0x0A}}, {"0a1b", {0x0A, 0x1B}}, {"0A1B", {0x0A, 0x1B}}, {"Ff", {0x00, 0xFF}}, {"", {0x00, 0x00}}};
    for (const auto& c : cases)
        EXPECT_EQ(bytesAfter<unsigned char>(0x12, {7, 7}, c.text), c.expected) << c.text;
}

TEST(ValueText, HexItemsRefuseLongTextsAndNonDigits)
{
    Item<unsigned char> item(0x12, 2);
    item.setBytes({0x12, 0x34});
    testing::internal::CaptureStderr();
    // A 2-byte item takes at most 4 digits; 5 digits are reported on stderr and nothing is stored.
    item.data.setValueString("0a1b2");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error hex data write: size should be 4 is 5\n");
    testing::internal::CaptureStderr();
    try {
        item.data.valueBytes("0a1b2");
        ADD_FAILURE() << "a long hex text is refused";
    } catch (const ValueRefused& e) {
        EXPECT_STREQ(e.what(), "Error hex data write: size should be 4 is 5");
    }
    testing::internal::GetCapturedStderr();
    // A non-hex character, a space, a sign or a 0x prefix throws, and the value stays 1234.
    for (const char* text : {"0g", "12 4", "-1", "0x1", ":;"})
        EXPECT_THROW(item.data.setValueString(text), boost::bad_lexical_cast) << text;
    EXPECT_EQ(item.data.getValueString(), "1234");
}

TEST(ValueText, RequestsMarkTheItemsBytes)
{
    BankMap banks;
    Data<unsigned int> first(banks, 0x30, 0, 2, 1, 4, 1);
    // Declared after the 4-byte first item in the same bank, so it lands at offset 4; requestWrite
    // marks only bytes 4-7 with 2, and requestUpdate then marks bytes 0-3 with 1.
    Data<unsigned short> second(banks, 0x20, 0, 2, 2, 4, 2);
    EXPECT_EQ(second.offset, 4u);
    Bank& bank = banks[2];
    bank.markClean(0, 8);
    second.requestWrite();
    EXPECT_EQ(bank.state(), (std::vector<std::int32_t>{0, 0, 0, 0, 2, 2, 2, 2, 0}));
    first.requestUpdate();
    EXPECT_EQ(bank.state(), (std::vector<std::int32_t>{1, 1, 1, 1, 2, 2, 2, 2, 0}));
}

} // namespace
