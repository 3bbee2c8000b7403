/*
 * End-to-end tests of the xls writer. Each test builds a workbook through xls::Workbook and
 * xls::Sheet and calls close() to write the file. It then reads the file back only through the
 * readers in readers.h (xlrd by way of xlsdump.py, and ssconvert), comparing cell values and
 * types, formats, sheet and column sizes, and header text against what was written. Other tests
 * check that each broken limit throws xls::Error with a telling message. They also check that no
 * file exists before close(), when close() is never called, or when close() throws, and that the
 * text helper never cuts a UTF-8 character. Every test works in its own ScratchDir.
 */
#include "readers.h"

#include "tests/support/ScratchDir.h"

#include "xls/Error.h"
#include "xls/Text.h"
#include "xls/Workbook.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using ::testing::HasSubstr;

namespace {

// Builds the long texts and separator runs the tests compare against; times 0 gives an empty
// string.
std::string repeat(const std::string& piece, std::size_t times)
{
    std::string out;
    for (std::size_t i = 0; i < times; ++i)
        out += piece;
    return out;
}

// Names of the entries directly inside folder, used to prove that nothing was written.
std::vector<std::string> filesIn(const boost::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : boost::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

TEST(Workbook, CellsOfEveryKindReadBackAsWritten)
{
    ScratchDir dir;
    const std::string path = dir / "cells.xls";
    // Numbers on both sides of every limit of the short (RK) form, and some it cannot hold.
    const std::vector<double> numbers = {0,
                                         -1,
                                         536870911,
                                         536870912,
                                         -536870912,
                                         -536870913,
                                         0.1,
                                         12.34,
                                         12.345678,
                                         -21474836.48,
                                         1.5,
                                         1e300,
                                         -2.5e-300,
                                         4294967296.0,
                                         18446744073709551615.0,
                                         123456.78,
                                         std::numeric_limits<double>::denorm_min()};
    {
        // The block ends the workbook's life after close() and before any reader opens the file.
        xls::Workbook book(path);
        xls::Sheet& sheet = book.addSheet("Cells");
        // Each number goes to its own row of column 0, so row i is checked against numbers[i]
        // below.
        for (std::size_t i = 0; i < numbers.size(); ++i)
            sheet.writeNumber(static_cast<int>(i), 0, numbers[i]);
        sheet.writeText(0, 1, "plain");
        sheet.writeText(1, 1,
                        "Gr\xC3\xBC\xC3\x9F"
                        "e \xC2\xB0"
                        "C");                                             // one byte a character
        sheet.writeText(2, 1, "\xE2\x82\xAC 5 \xE6\x97\xA5\xE6\x9C\xAC"); // two bytes a character
        sheet.writeText(3, 1, "plain");                                   // shared with row 0
        sheet.writeBoolean(4, 1, true);
        sheet.writeBoolean(5, 1, false);
        // An empty text is expected to read back as a blank cell, not as an empty string.
        sheet.writeText(6, 1, "");
        sheet.writeText(7, 1, "first");
        // A second write to the same cell replaces the first, so xlrd sees the number 2, not the
        // text.
        sheet.writeNumber(7, 1, 2); // replaces the text
        sheet.writeNumber(8, 3, 3); // columns out of order within a row
        sheet.writeNumber(8, 2, 2);
        book.close();
    }

    // xlrd values come as printed by xlsdump.py: texts as quoted Python literals with non-ASCII
    // escaped, numbers in repr form, so 2 reads as "2.0".
    const readers::Book read = readers::readWithXlrd(path);
    ASSERT_EQ(read.sheetNames, std::vector<std::string>{"Cells"});
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const readers::Cell& c = read.cell(0, static_cast<int>(i), 0);
        EXPECT_EQ(c.type, "number") << i;
        // Exact equality, with no tolerance: every value, including the extremes and the
        // subnormal, must come back bit for bit, whichever form the writer chose for it.
        EXPECT_EQ(c.number(), numbers[i]) << "row " << i << ": " << c.value;
    }
    EXPECT_EQ(read.cell(0, 0, 1).value, "'plain'");
    EXPECT_EQ(read.cell(0, 1, 1).value, "'Gr\\xfc\\xdfe \\xb0C'");
    EXPECT_EQ(read.cell(0, 2, 1).value, "'\\u20ac 5 \\u65e5\\u672c'");
    EXPECT_EQ(read.cell(0, 3, 1).value, "'plain'");
    EXPECT_EQ(read.cell(0, 4, 1).type + read.cell(0, 4, 1).value, "bool1");
    EXPECT_EQ(read.cell(0, 5, 1).type + read.cell(0, 5, 1).value, "bool0");
    EXPECT_EQ(read.cell(0, 6, 1).type, "blank");
    EXPECT_EQ(read.cell(0, 7, 1).type + read.cell(0, 7, 1).value, "number2.0");
    EXPECT_EQ(read.cell(0, 8, 2).value, "2.0");
    EXPECT_EQ(read.cell(0, 8, 3).value, "3.0");

    // ssconvert's CSV must hold the same two non-ASCII texts decoded back to their original UTF-8
    // bytes.
    ScratchDir out;
    const std::string csv = readers::sheetsAsCsv(path, out.path().string()).at(0);
    EXPECT_THAT(csv, HasSubstr("Gr\xC3\xBC\xC3\x9F"
                               "e \xC2\xB0"
                               "C"));
    EXPECT_THAT(csv, HasSubstr("\xE2\x82\xAC 5 \xE6\x97\xA5\xE6\x9C\xAC"));
}

TEST(Workbook, FormatsWidthsHeightsAndRowFormatsReadBack)
{
    ScratchDir dir;
    const std::string path = dir / "formats.xls";
    // caption moves nearly every Format field away from its default. dated adds a custom number
    // format and a solid fill.
    xls::Format caption;
    caption.font = {"Tahoma", 170, true, true, xls::colour::navy};
    caption.left = {xls::LineStyle::thin, xls::colour::grey40};
    caption.right = {xls::LineStyle::none, xls::colour::grey40};
    caption.top = caption.bottom = {xls::LineStyle::double_, xls::colour::navy};
    caption.fill = xls::Fill::solid;
    caption.fillColour = xls::colour::silver;
    caption.fillBackground = xls::colour::black;
    caption.horizontal = xls::HAlign::center;
    caption.vertical = xls::VAlign::center;
    caption.locked = false;
    xls::Format dated;
    dated.font = {"Tahoma", 170, false, false, xls::colour::black};
    dated.numberFormat = "YYYY-MM-DD hh:mm:ss.000";
    dated.vertical = xls::VAlign::top;
    dated.fill = xls::Fill::solid;
    dated.fillColour = xls::colour::red;
    {
        xls::Workbook book(path);
        const xls::FormatId captionId = book.addFormat(caption);
        const xls::FormatId datedId = book.addFormat(dated);
        xls::Sheet& sheet = book.addSheet("Configuration");
        sheet.writeText(0, 0, "Path", captionId);
        sheet.writeBlank(0, 1, captionId);
        sheet.setRowHeight(0, 390);
        sheet.setColumnWidth(0, 15000);
        sheet.setColumnWidth(1, 3000);
        sheet.setColumnWidth(2, 3000);
        sheet.writeNumber(1, 0, 45000.5, datedId);
        sheet.setRowFormat(1, datedId);
        sheet.setRowFormat(2, datedId); // a formatted row without cells
        book.close();
    }

    const readers::Book read = readers::readWithXlrd(path);
    // The text cell and the blank cell were both written with captionId, so both must point to the
    // same xf record.
    const int captionXf = read.cell(0, 0, 0).xf;
    EXPECT_EQ(read.cell(0, 0, 1).xf, captionXf);
    // xlsdump.py packs font, number format, alignment, the four borders, fill and lock into one
    // line, so a change in how any Format field is stored shows up in these strings.
    EXPECT_EQ(read.formats.at(captionXf), "font=Tahoma/170/b/i/18 num='General' align=2/1 "
                                          "border=1:55,0:55,6:18,6:18 fill=1:22:8 locked=0");
    const int datedXf = read.cell(0, 1, 0).xf;
    // A number whose format is a date pattern is read by xlrd as a date.
    EXPECT_EQ(read.cell(0, 1, 0).type, "date");
    EXPECT_EQ(read.formats.at(datedXf), "font=Tahoma/170/-/-/8 num='YYYY-MM-DD hh:mm:ss.000' align=0/0 "
                                        "border=0:8,0:8,0:8,0:8 fill=1:10:65 locked=1");
    EXPECT_EQ(read.heights.at({0, 0}), 390);
    // Only rows given a height have one recorded; row 1 has none.
    EXPECT_EQ(read.heights.count({0, 1}), 0u);
    EXPECT_EQ(read.widths.at({0, 0}), 15000);
    EXPECT_EQ(read.widths.at({0, 1}), 3000);
    EXPECT_EQ(read.widths.at({0, 2}), 3000);
    // Column 3 was never given a width, so none is recorded.
    EXPECT_EQ(read.widths.count({0, 3}), 0u);
    EXPECT_EQ(read.rowFormats.at({0, 1}), datedXf);
    // Row 2 has a format but no cells, and its row record must still be written.
    EXPECT_EQ(read.rowFormats.at({0, 2}), datedXf);
}

TEST(Workbook, SharedStringsSplitAcrossRecordsReadBack)
{
    ScratchDir dir;
    const std::string path = dir / "strings.xls";
    // Enough texts for several CONTINUE records, of both widths, with the longest texts a cell
    // holds, so that splits fall between texts, inside one-byte and inside two-byte characters.
    std::vector<std::string> texts;
    // Every third text begins with a three-byte UTF-8 sequence and the rest are ASCII. The i % 37
    // padding varies the lengths so that record boundaries land at many different offsets.
    for (int i = 0; i < 3000; ++i)
        texts.push_back((i % 3 == 0 ? std::string("\xE2\x82\xAC") : std::string("t")) + std::to_string(i) +
                        repeat("x", static_cast<std::size_t>(i % 37)));
    // The next three texts have 32767 characters each (the most a cell takes; 32768 is refused in
    // another test), written as one-, two- and three-byte UTF-8.
    texts.push_back(repeat("a", 32767));
    texts.push_back(repeat("\xC3\xA4", 32767));
    texts.push_back(repeat("\xE2\x82\xAC", 32767));
    texts.push_back("end");
    {
        xls::Workbook book(path);
        xls::Sheet& sheet = book.addSheet("Texts");
        for (std::size_t i = 0; i < texts.size(); ++i)
            sheet.writeText(static_cast<int>(i), 0, texts[i]);
        book.close();
    }
    ScratchDir out;
    const std::string csv = readers::sheetsAsCsv(path, out.path().string()).at(0);
    std::string expected;
    for (const std::string& t : texts)
        expected += t + "\n";
    // ssconvert puts each text on its own line, unquoted, because none holds a comma, quote or
    // newline. So the CSV must equal the texts joined by newlines.
    EXPECT_EQ(csv, expected);

    const readers::Book read = readers::readWithXlrd(path);
    // 3000 generated texts plus the four long and closing ones give 3004 rows.
    EXPECT_EQ(read.sheetSize.at(0).first, static_cast<int>(texts.size()));
    // 32767 characters plus the two quotes of the printed literal.
    EXPECT_EQ(read.cell(0, 3000, 0).value.size(), 32767u + 2);
    // Each non-ASCII character appears as its escape in the printed literal, so the run is
    // repeated escapes between quotes.
    EXPECT_EQ(read.cell(0, 3001, 0).value, "'" + repeat("\\xe4", 32767) + "'");
    EXPECT_EQ(read.cell(0, 3002, 0).value, "'" + repeat("\\u20ac", 32767) + "'");
    EXPECT_EQ(read.cell(0, 3003, 0).value, "'end'");
}

TEST(Workbook, SheetOfEveryRowAndColumn)
{
    ScratchDir dir;
    const std::string path = dir / "full.xls";
    {
        xls::Workbook book(path);
        xls::Sheet& wide = book.addSheet("First");
        wide.writeText(0, 0, "only");
        // The last column, so row 0 spans every column of the sheet.
        wide.writeNumber(0, xls::limits::columns - 1, -7);
        xls::Sheet& full = book.addSheet("Samples 1");
        // One number in every row, from 0 to limits::rows - 1.
        for (int r = 0; r < xls::limits::rows; ++r)
            full.writeNumber(r, 0, r + 0.25);
        book.addSheet("Empty");
        book.close();
    }
    ScratchDir out;
    const std::vector<std::string> csv = readers::sheetsAsCsv(path, out.path().string());
    ASSERT_EQ(csv.size(), 3u);
    // "only" in the first column and -7 in the last give 255 commas between them, one for each of
    // the empty cells and the final separator.
    EXPECT_EQ(csv[0], "only" + repeat(",", 255) + "-7\n");
    EXPECT_EQ(std::count(csv[1].begin(), csv[1].end(), '\n'), xls::limits::rows);
    // The last row holds 65535 + 0.25, which shows the sheet really reached its final row.
    EXPECT_EQ(csv[1].substr(csv[1].size() - 9), "65535.25\n");
    // An empty sheet exports as a single newline.
    EXPECT_EQ(csv[2], "\n");

    const readers::Book read = readers::readWithXlrd(path);
    EXPECT_EQ(read.sheetNames, (std::vector<std::string>{"First", "Samples 1", "Empty"}));
    // Sizes are (rows, columns) as xlrd counts them; the empty sheet is (0, 0).
    EXPECT_EQ(read.sheetSize.at(0), std::make_pair(1, xls::limits::columns));
    EXPECT_EQ(read.sheetSize.at(1), std::make_pair(xls::limits::rows, 1));
    EXPECT_EQ(read.sheetSize.at(2), std::make_pair(0, 0));
    EXPECT_EQ(read.cell(1, 65535, 0).number(), 65535.25);
}

TEST(Workbook, HeaderAndFooterReadBack)
{
    ScratchDir dir;
    const std::string path = dir / "header.xls";
    {
        xls::Workbook book(path);
        xls::Sheet& sheet = book.addSheet("First");
        // In header text "&&" stands for one literal ampersand, which the XML below shows as a
        // single "&amp;".
        sheet.setHeader("results && more [First]");
        sheet.setFooter("generated with Ventaro III");
        book.addSheet("Second").setHeader("\xE2\x82\xAC [Second]");
        book.close();
    }
    ScratchDir out;
    // The expected texts are looked for in the Left attribute of gnumeric's XML, each with its XML
    // escaping.
    const std::string xml = readers::asGnumericXml(path, out.path().string());
    EXPECT_NE(xml.find("Left=\"results &amp; more [First]\""), std::string::npos);
    EXPECT_NE(xml.find("Left=\"generated with Ventaro III\""), std::string::npos);
    EXPECT_NE(xml.find("Left=\"\xE2\x82\xAC [Second]\""), std::string::npos);
}

TEST(Workbook, BrokenLimitsThrowAndWriteNothing)
{
    ScratchDir dir;
    const std::string path = dir / "limits.xls";
    xls::Workbook book(path);
    xls::Sheet& sheet = book.addSheet("Samples 1");
    // The row-order case below depends on row 40 already holding a cell when row 3 is written.
    sheet.writeNumber(40, 0, 1);
    // No format with id 200 was ever added to this book.
    const xls::FormatId unknown{200};
    const std::string nan = "NaN";
    // Each case pairs a call that must throw xls::Error with a fragment of its message. Text
    // limits count characters, not bytes, so 32768 three-byte characters fail like 32768 ASCII
    // ones. Four malformed byte sequences are refused as invalid UTF-8, and sheet names clash
    // ignoring case ("samples 1" against "Samples 1").
    const std::vector<std::pair<std::function<void()>, std::string>> cases = {
        {[&] { sheet.writeNumber(-1, 0, 1); }, "row -1 is outside"},
        {[&] { sheet.writeNumber(65536, 0, 1); }, "row 65536 is outside"},
        {[&] { sheet.writeNumber(40, 256, 1); }, "column 256 is outside"},
        {[&] { sheet.writeNumber(3, 0, 1); }, "comes too late"},
        {[&] { sheet.writeNumber(40, 1, std::nan("")); }, "NaN"},
        {[&] { sheet.writeNumber(40, 1, -HUGE_VAL); }, "infinite"},
        {[&] { sheet.writeText(40, 1, repeat("a", 32768)); }, "32768 characters"},
        {[&] { sheet.writeText(40, 1, repeat("\xE2\x82\xAC", 32768)); }, "32768 characters"},
        {[&] { sheet.writeText(40, 1, "caf\xE9"); }, "not valid UTF-8"},
        {[&] { sheet.writeText(40, 1, "\xC0\xAF"); }, "not valid UTF-8"},
        {[&] { sheet.writeText(40, 1, "\xED\xA0\x80"); }, "not valid UTF-8"},
        {[&] { sheet.writeText(40, 1, "\xE2\x82"); }, "not valid UTF-8"},
        {[&] { sheet.writeBlank(40, 1, unknown); }, "cell format 200"},
        {[&] { sheet.setHeader(repeat("h", 256)); }, "256 characters"},
        {[&] { sheet.setFooter(repeat("\xC3\xA4", 256)); }, "256 characters"},
        {[&] { sheet.setColumnWidth(0, 65281); }, "column width"},
        {[&] { sheet.setRowHeight(41, 1); }, "row height"},
        {[&] { sheet.setRowHeight(41, 8193); }, "row height"},
        {[&] { book.addSheet(""); }, "1 to 31 characters"},
        {[&] { book.addSheet(repeat("s", 32)); }, "1 to 31 characters"},
        {[&] { book.addSheet("a:b"); }, "cannot hold"},
        {[&] { book.addSheet("'quoted'"); }, "cannot hold"},
        {[&] { book.addSheet("samples 1"); }, "already has a sheet"},
        {[&] {
             xls::Format f;
             f.font.name = "";
             book.addFormat(f);
         },
         "font name"},
        {[&] {
             xls::Format f;
             f.left.colour = 64;
             book.addFormat(f);
         },
         "not in the palette"},
    };
    // A call that returns records a failure and the loop goes on. An exception other than
    // xls::Error escapes and fails the whole test.
    for (const auto& [call, message] : cases) {
        try {
            call();
            ADD_FAILURE() << "no error, expected: " << message;
        } catch (const xls::Error& e) {
            EXPECT_THAT(e.what(), HasSubstr(message));
        }
    }
    // The limits themselves are allowed.
    sheet.writeText(40, 255, repeat("\xE2\x82\xAC", 32767));
    sheet.setHeader(repeat("\xC3\xA4", 255));
    // 8192 is the largest row height accepted; 8193 was refused above.
    sheet.setRowHeight(65535, 8192);
    book.addSheet(repeat("s", 31));
    // The book was never closed, so the folder stays empty even after all these calls.
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{}) << "nothing is written before close()";
}

TEST(Workbook, UnclosedOrEmptyWorkbookLeavesNoFile)
{
    ScratchDir dir;
    {
        // The book is destroyed without close(), which must leave no file.
        xls::Workbook book(dir / "unclosed.xls");
        book.addSheet("One").writeNumber(0, 0, 1);
    }
    {
        xls::Workbook book(dir / "empty.xls");
        // A book without sheets cannot be closed; close() throws and no file is created.
        EXPECT_THROW(book.close(), xls::Error);
    }
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{});
    try {
        // Opening in a folder that does not exist fails in the constructor. The message is
        // expected to contain "missing", which the path itself holds.
        xls::Workbook book(dir / "missing/folder.xls");
        ADD_FAILURE() << "a workbook in a missing folder";
    } catch (const xls::Error& e) {
        EXPECT_THAT(e.what(), HasSubstr("missing"));
    }
}

// The start of a text that fits a number of UTF-16 code units never ends inside a character; one
// beyond 16 bits takes two units.
TEST(Text, StartWithinUnitsKeepsCharactersWhole)
{
    const std::string euro = "\xE2\x82\xAC";     // one unit in three bytes
    const std::string clef = "\xF0\x9D\x84\x9E"; // two units in four bytes
    struct Case {
        std::string text;
        std::size_t units;
        std::size_t bytes;
    };
    // Each case gives text, allowed units and expected bytes. The four-byte character needs two
    // units, so "a" plus it with 2 units keeps only 1 byte, while 3 units keep all 5. More units
    // than the text has return its full length.
    const Case cases[] = {
        {"abc", 2, 2},      {"abc", 3, 3},      {"abc", 9, 3}, {"a" + euro + "b", 1, 1}, {"a" + euro + "b", 2, 4},
        {"a" + clef, 2, 1}, {"a" + clef, 3, 5}, {"", 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(xls::text::utf8StartWithin(c.text, c.units), c.bytes) << c.text << " " << c.units;
}

} // namespace
