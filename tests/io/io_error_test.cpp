/*
 * Checks that io_error builds its message from a text and an optional code, and that hexdump
 * writes each line as a hex column, padding, and a bar-framed character column. Both are tested
 * only through their printed output.
 */
#include "movra/exception/io_error.h"
#include "movra/io/hexdump.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using movra::exception::io_error;

TEST(IoError, TextsAndCodes)
{
    // Without a code the message is "error " followed by ": text" only when the text is non-empty.
    // With a code it becomes "error #code", and negative codes are printed as they are.
    EXPECT_STREQ(io_error("").what(), "error ");
    EXPECT_EQ(io_error("").code(), 0);
    EXPECT_STREQ(io_error("port gone").what(), "error : port gone");
    EXPECT_STREQ(io_error("", 5).what(), "error #5");
    EXPECT_EQ(io_error("", 5).code(), 5);
    EXPECT_STREQ(io_error("x", -3).what(), "error #-3: x");

    // Read through the std::runtime_error base, what() gives the same text, so callers that catch
    // the base see the code too.
    const std::runtime_error& base = io_error("y", 2);
    EXPECT_STREQ(base.what(), "error #2: y");
}

std::string dump(const std::uint8_t* data, int length)
{
    std::ostringstream out;
    movra::io::hexdump(out, data, length);
    return out.str();
}

TEST(Hexdump, ShortLinePadsBothColumns)
{
    const std::uint8_t data[] = {0x41, 0x0A, 0xFF};
    // Each byte takes 3 of the 48 hex columns, so 3 bytes fill 9 and leave 39 spaces of padding.
    // In the character column 0x0A and 0xFF print as dots, and the column is padded to 16. Every
    // line ends in "\n\r".
    EXPECT_EQ(dump(data, 3), "41 0a ff " + std::string(39, ' ') + "  |A.." + std::string(13, ' ') + "|\n\r");
}

TEST(Hexdump, SeventeenBytesGiveTwoLinesAndNothingGivesABlankLine)
{
    std::uint8_t data[17];
    for (int i = 0; i < 17; ++i)
        data[i] = static_cast<std::uint8_t>(0x30 + i);
    const std::string text = dump(data, 17);
    const std::string first = "30 31 32 33 34 35 36 37 38 39 3a 3b 3c 3d 3e 3f   |0123456789:;<=>?|\n\r";
    const std::string second = "40 " + std::string(45, ' ') + "  |@" + std::string(15, ' ') + "|\n\r";
    EXPECT_EQ(text, first + second);

    // A length of zero still prints one fully padded line, and a negative length gives the same
    // output.
    EXPECT_EQ(dump(data, 0), std::string(48, ' ') + "  |" + std::string(16, ' ') + "|\n\r");
    EXPECT_EQ(dump(data, -1), dump(data, 0));
}

TEST(Hexdump, ByteClasses)
{
    const std::uint8_t data[] = {31, 32, 126, 127, 128, 255};
    // The character column starts at offset 48 after two spaces and a bar. Bytes 32 to 127 print
    // as themselves, DEL included, and 31, 128 and 255 print as dots.
    EXPECT_EQ(dump(data, 6).substr(48, 3 + 16), "  |. ~\x7f.." + std::string(10, ' '));
}
