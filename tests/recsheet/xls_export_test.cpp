/*
 * Exports imported measurement documents to .xls through ExportFixture, then reads the workbooks
 * back with xlrd to check sheets, cells, formats, widths, heights and log lines. A second reader
 * supplies the page headers and a CSV text of each sheet. The documents are built with ZdatWriter:
 * first a structure of folders and data points with start values, then sample rows whose words
 * fill the recorded columns in order. The tests cover the layout of the configuration and sample
 * sheets and how arrays, texts and number-like words land in cells. They also cover the format's
 * limits on rows, columns and text length, and what an abort or a failed write leaves on disk.
 */
#include "export_support.h"

#include "recsheet/core/ExportLayout.h"
#include "recsheet/core/ExportTexts.h"
#include "recsheet/core/Texts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// What the export's formats look like to xlrd: fonts, number format, alignment, borders
// (style:colour for left, right, top, bottom), fill (pattern:fore:back) and protection.
const std::string captionFormat =
    "font=Tahoma/170/b/i/18 num='General' align=2/1 border=1:55,0:55,6:18,6:18 fill=1:22:8 locked=0";
// The same as captionFormat without bold and italic; it is used for the third caption row, which
// holds units and the start time.
const std::string captionPlainFormat =
    "font=Tahoma/170/-/-/18 num='General' align=2/1 border=1:55,0:55,6:18,6:18 fill=1:22:8 locked=0";
// Differs from captionFormat only in the left border: the first column's captions get no line on
// their left.
const std::string captionFirstFormat =
    "font=Tahoma/170/b/i/18 num='General' align=2/1 border=0:55,0:55,6:18,6:18 fill=1:22:8 locked=0";
const std::string captionFirstPlainFormat =
    "font=Tahoma/170/-/-/18 num='General' align=2/1 border=0:55,0:55,6:18,6:18 fill=1:22:8 locked=0";
const std::string dataFormat =
    "font=Tahoma/170/-/-/8 num='General' align=0/0 border=0:55,0:55,0:18,0:18 fill=0:22:8 locked=0";
// Differs from dataFormat only in its fill; it marks the empty cell written for a NaN or infinite
// value.
const std::string invalidFormat =
    "font=Tahoma/170/-/-/8 num='General' align=0/0 border=0:55,0:55,0:18,0:18 fill=1:10:8 locked=0";

// Every kind of data point, with a folder name for the captions and bytes above 127.
std::string everyKind()
{
    // Builds one device folder with a $NAME text and a system folder of numbers, booleans, a text
    // and a three-element array; the sample columns name volts twice and include a path the
    // structure lacks.
    ZdatWriter w;
    w.measurement("2024-03-05T10:30:12.250000");
    w.structure().folder("$DEVICE").data("$NAME", 0x11, 0, 16, "Ofen \xE4\x80").folder("$SYSTEM");
    // count's start value is the largest unsigned 64-bit number, which the sheet can keep only as
    // a double.
    w.data("volts", 0x51, 5, 1, "NaN.").data("count", 0x40, 6, 1, "18446744073709551615");
    // Only the lowercase word reads as true: off's TRUE ends up as 0 on the configuration sheet.
    w.data("on", 0x00, 2, 1, "true").data("off", 0x00, 2, 1, "TRUE");
    // The array's start value has a fourth word beyond its three elements; only three rows appear
    // for it.
    w.data("note", 0x11, 3, 32, "two words").data("arr", 0x63, 5, 3, "1.5 -2 3.25 9");
    w.data("silent", 0x31, 7, 1, "5").end().end().end();
    w.samples({":$DEVICE:$SYSTEM:note", ":$DEVICE:$SYSTEM:on", ":$DEVICE:$SYSTEM:volts", ":$DEVICE:$SYSTEM:count",
               ":nowhere", ":$DEVICE:$SYSTEM:volts"});
    // The rows carry a byte above 127 in a text, a value above 32 bits, a number for the column
    // the structure lacks, and an infinity for the second volts column.
    w.row(ZdatWriter::dtime(0, 250000), "caf\xE9 true 1.25 4294967296 7 -inf");
    w.row(ZdatWriter::dtime(1, 250000), "x false nan 12 8 2.5");
    return w.end().document();
}

TEST(XlsExport, ConfigurationAndSampleSheetsAsLaidOut)
{
    ExportFixture f;
    f.import(everyKind());
    const std::string file = f.exportTo("every.xls");
    const readers::Book book = readers::readWithXlrd(file);

    ASSERT_THAT(book.sheetNames, ElementsAre("Configuration", "Samples 1"));
    // Configuration: captions, then one row per data point, three for the array.
    const char* captions[] = {"'Path'", "'Value'", "'Unit'", "'Storage'", "'-'"};
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(book.cell(0, 0, c).value, captions[c]);
    // The first caption gets no left border; the others do.
    EXPECT_EQ(book.formats.at(book.cell(0, 0, 0).xf), captionFirstFormat);
    EXPECT_EQ(book.formats.at(book.cell(0, 0, 1).xf), captionFormat);
    EXPECT_EQ(book.heights.at({0, 0}), 390);
    EXPECT_EQ(book.widths.at({0, 0}), 15000);
    EXPECT_EQ(book.widths.at({0, 1}), 5000);
    EXPECT_EQ(book.widths.at({0, 2}), 2000);
    EXPECT_EQ(book.widths.at({0, 3}), 4000);
    // No width is written for the fifth column, so it keeps the default.
    EXPECT_EQ(book.widths.count({0, 4}), 0u);

    struct Row {
        const char* path;
        const char* value; // as xlrd shows it, "-" for an empty cell
        const char* unit;
        const char* storage;
        const char* size;
    };
    const Row rows[] = {
        {"':$DEVICE:$NAME'", "'Ofen \\xe4\\u20ac'", "-", "'constant'", "'16'"},
        {"':$DEVICE:$SYSTEM:volts'", "-", "'volt'", "'dynamic_rw'", "'1'"},
        {"':$DEVICE:$SYSTEM:count'", "1.8446744073709552e+19", "-", "'dynamic'", "'1'"},
        {"':$DEVICE:$SYSTEM:on'", "1", "-", "'static_rw'", "'1'"},
        {"':$DEVICE:$SYSTEM:off'", "0", "-", "'static_rw'", "'1'"},
        {"':$DEVICE:$SYSTEM:note'", "'two words'", "-", "'static'", "'32'"},
        {"':$DEVICE:$SYSTEM:arr[0]'", "1.5", "'watt'", "'dynamic_rw'", "'3'"},
        {"':$DEVICE:$SYSTEM:arr[1]'", "-2.0", "'watt'", "'dynamic_rw'", "'3'"},
        {"':$DEVICE:$SYSTEM:arr[2]'", "3.25", "'watt'", "'dynamic_rw'", "'3'"},
        {"':$DEVICE:$SYSTEM:silent'", "5.0", "-", "'[dynamic]'", "'1'"},
    };
    // Data rows start at sheet row 1, below the single caption row, and each row's default format
    // is the format of its first cell.
    for (int r = 0; r < 10; ++r) {
        SCOPED_TRACE(rows[r].path);
        const int sheetRow = r + 1;
        EXPECT_EQ(book.cell(0, sheetRow, 0).value, rows[r].path);
        EXPECT_EQ(book.cell(0, sheetRow, 1).value, rows[r].value);
        EXPECT_EQ(book.cell(0, sheetRow, 2).value, rows[r].unit);
        EXPECT_EQ(book.cell(0, sheetRow, 3).value, rows[r].storage);
        EXPECT_EQ(book.cell(0, sheetRow, 4).value, rows[r].size);
        EXPECT_EQ(book.rowFormats.at({0, sheetRow}), book.cell(0, sheetRow, 0).xf);
        EXPECT_EQ(book.formats.at(book.cell(0, sheetRow, 0).xf), dataFormat);
    }
    // Sheet row 4 is on: the configuration sheet stores booleans as boolean cells.
    EXPECT_EQ(book.cell(0, 4, 1).type, "bool");
    EXPECT_EQ(book.formats.at(book.cell(0, 2, 1).xf), invalidFormat) << "a NaN start value is an empty red cell";
    // One caption row plus ten data-point rows, with the array counting as three.
    EXPECT_EQ(book.sheetSize.at(0).first, 11);

    // Samples: captions in three rows, then the rows; columns in structure order, only for
    // data points with values; the later of two values for one column wins.
    EXPECT_EQ(book.cell(1, 0, 0).type, "blank");
    // Row 0 of the time column is a blank cell in the caption format; row 1 holds the time caption
    // and row 2 the measurement's start time.
    EXPECT_EQ(book.formats.at(book.cell(1, 0, 0).xf), captionFirstFormat);
    EXPECT_EQ(book.cell(1, 1, 0).value, "'Time offset'");
    EXPECT_EQ(book.cell(1, 2, 0).value, "'2024-03-05T10:30:12.250000'");
    EXPECT_EQ(book.formats.at(book.cell(1, 2, 0).xf), captionFirstPlainFormat);
    const char* names[] = {"'volts'", "'count'", "'on'", "'note'"};
    // Columns 1 to 4 follow the structure's order (volts, count, on, note), not the sample order;
    // each column gets its enclosing folder's $NAME as its top caption.
    for (int c = 1; c <= 4; ++c) {
        EXPECT_EQ(book.cell(1, 0, c).value, "'Ofen \\xe4\\u20ac'") << "the enclosing folder's $NAME";
        EXPECT_EQ(book.cell(1, 1, c).value, names[c - 1]);
        EXPECT_EQ(book.widths.at({1, c}), 3000);
    }
    EXPECT_EQ(book.cell(1, 2, 1).value, "'volt'");
    EXPECT_EQ(book.formats.at(book.cell(1, 2, 1).xf), captionPlainFormat);
    // count has no unit, so its unit caption is blank.
    EXPECT_EQ(book.cell(1, 2, 2).type, "blank");
    EXPECT_EQ(book.widths.at({1, 0}), 6000);
    EXPECT_EQ(book.heights.at({1, 0}), 390);
    // The recorded column that the structure does not describe comes after the others, under
    // its path, its values as texts.
    EXPECT_EQ(book.sheetSize.at(1), std::make_pair(5, 6));
    // Three caption rows and two sample rows make five rows; the time column, four data points and
    // :nowhere make six columns.
    EXPECT_EQ(book.cell(1, 1, 5).value, "':nowhere'");
    EXPECT_EQ(book.cell(1, 3, 5).value, "'7'");
    EXPECT_EQ(book.cell(1, 4, 5).value, "'8'");
    EXPECT_EQ(book.formats.at(book.cell(1, 3, 5).xf), dataFormat);

    // The time column holds each row's dtime as seconds: dtime(0, 250000) reads as 0.25 and
    // dtime(1, 250000) as 1.25.
    EXPECT_EQ(book.cell(1, 3, 0).number(), 0.25);
    EXPECT_EQ(book.cell(1, 3, 1).type, "blank");
    EXPECT_EQ(book.formats.at(book.cell(1, 3, 1).xf), invalidFormat) << "-inf, the later value";
    // 4294967296, one above the largest 32-bit unsigned value, stays a whole number in the double.
    EXPECT_EQ(book.cell(1, 3, 2).number(), 4294967296.0);
    EXPECT_EQ(book.cell(1, 3, 3).value, "'true'") << "booleans are text on the sample sheets";
    EXPECT_EQ(book.cell(1, 3, 4).value, "'caf\\xe9'");
    EXPECT_EQ(book.formats.at(book.cell(1, 3, 4).xf), dataFormat);
    EXPECT_EQ(book.rowFormats.at({1, 3}), book.cell(1, 3, 4).xf);
    EXPECT_EQ(book.cell(1, 4, 0).number(), 1.25);
    EXPECT_EQ(book.cell(1, 4, 1).number(), 2.5);
    EXPECT_EQ(book.cell(1, 4, 2).number(), 12.0);

    ScratchDir out;
    // Each sheet's page header names the file and, in brackets, the sheet.
    const std::string xml = readers::asGnumericXml(file, out.path().string());
    EXPECT_THAT(xml, HasSubstr("Left=\"" + file + " [Configuration]\""));
    EXPECT_THAT(xml, HasSubstr("Left=\"" + file + " [Samples 1]\""));
    EXPECT_THAT(xml, HasSubstr("Left=\"generated with Ventaro III\""));

    // The :nowhere notice comes during the import, between its first line and its success line;
    // the export then logs one start and finish pair for each sheet and for the file.
    EXPECT_THAT(f.t.log.lines,
                ElementsAre(HasSubstr("Importing data from"), texts::noDescription(":nowhere"),
                            HasSubstr("Susessfully imported"), file + " export started.", "Building info sheet...",
                            "Info sheet was generated.", "Building sample sheet...", "Sample sheet was generated.",
                            "Writing output file...", file + " export finished sucessfully."));
}

// An array takes a column for each element, side by side, each cell typed by the array's
// kind; a text with blanks is one text cell.
TEST(XlsExport, ArraysTakeAColumnPerElementAndTextsOne)
{
    ExportFixture f;
    f.import(arraysAndTexts());
    const readers::Book book = readers::readWithXlrd(f.exportTo("arrays.xls"));

    const struct {
        const char* name;
        const char* unit;
        const char* type;
        const char* value;
    } columns[] = {
        {"'volt[0]'", "'volt'", "number", "1.5"},  {"'volt[1]'", "'volt'", "number", "2.5"},
        {"'volt[2]'", "'volt'", "number", "-3.0"}, {"'label'", "-", "text", "'channel B, left'"},
        {"'flags[0]'", "-", "text", "'true'"},     {"'flags[1]'", "-", "text", "'false'"},
        {"'n'", "-", "number", "1234567890123.0"},
    };
    // Six rows: three captions, the row with values, an empty row and the cut-short array row.
    // Eight columns: the time column plus seven.
    EXPECT_EQ(book.sheetSize.at(1), std::make_pair(6, 8));
    for (int c = 1; c <= 7; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(book.cell(1, 0, c).value, "'Bench A'");
        EXPECT_EQ(book.formats.at(book.cell(1, 0, c).xf), captionFormat);
        EXPECT_EQ(book.cell(1, 1, c).value, columns[c - 1].name);
        EXPECT_EQ(book.cell(1, 2, c).value, columns[c - 1].unit);
        EXPECT_EQ(book.widths.at({1, c}), 3000);
        EXPECT_EQ(book.cell(1, 3, c).type, columns[c - 1].type);
        EXPECT_EQ(book.cell(1, 3, c).value, columns[c - 1].value);
        EXPECT_FALSE(book.has(1, 4, c)) << "a row without values leaves its cells empty";
    }
    EXPECT_EQ(book.cell(1, 5, 1).number(), 4.0);
    EXPECT_EQ(book.cell(1, 5, 2).number(), 5.0);
    EXPECT_FALSE(book.has(1, 5, 3)) << "an array cut short leaves its last elements empty";
}

// A word that does not read whole as its column's number goes into the cell as the text it
// is; the forms that a device's values take stay numbers. Both readers see the same.
TEST(XlsExport, WordsThatAreNoNumberOfTheirColumnStayTexts)
{
    const struct {
        const char* integer;
        const char* floating;
        const char* integerCell; // as xlrd shows it
        const char* floatCell;
    } words[] = {
        {"abc", "0x10", "'abc'", "'0x10'"},
        {"12abc", "1,5", "'12abc'", "'1,5'"},
        {"1.5", "true", "'1.5'", "'true'"},
        {"-5", "1e3", "-5.0", "1000.0"},
        {"+5", "1.5e-3", "5.0", "0.0015"},
        {"007", "-0", "7.0", "0.0"},
        {"18446744073709551615", "-2.5e-05", "1.8446744073709552e+19", "-2.5e-05"},
    };
    ZdatWriter w;
    // Both start values are words that are not numbers of their data point's kind, so the
    // configuration sheet must keep them as text too.
    w.structure().folder("$DEVICE").data("i", 0x40, 6, 1, "12abc").data("f", 0x60, 6, 1, "0x10").end().end();
    w.samples({":$DEVICE:i", ":$DEVICE:f"});
    for (std::size_t r = 0; r < std::size(words); ++r)
        w.row(ZdatWriter::dtime(long(r)), std::string(words[r].integer) + " " + words[r].floating);
    ExportFixture f;
    f.import(w.end().document());
    const std::string file = f.exportTo("words.xls");
    const readers::Book book = readers::readWithXlrd(file);
    EXPECT_EQ(book.cell(0, 1, 1).value, "'12abc'") << "a start value as well";
    EXPECT_EQ(book.cell(0, 2, 1).value, "'0x10'");
    ScratchDir out;
    const std::vector<std::string> sheets = readers::sheetsAsCsv(file, out.path().string());
    ASSERT_EQ(sheets.size(), 2u);
    for (std::size_t r = 0; r < std::size(words); ++r) {
        SCOPED_TRACE(words[r].integer);
        // Sample rows start below the three caption rows.
        const int row = 3 + static_cast<int>(r);
        EXPECT_EQ(book.cell(1, row, 1).value, words[r].integerCell);
        EXPECT_EQ(book.cell(1, row, 2).value, words[r].floatCell);
        // A leading quote is xlrd's form for text, so the expected type follows from the expected
        // value.
        EXPECT_EQ(book.cell(1, row, 1).type, words[r].integerCell[0] == '\'' ? "text" : "number");
        EXPECT_EQ(book.cell(1, row, 2).type, words[r].floatCell[0] == '\'' ? "text" : "number");
    }
    // Gnumeric shows the texts as they are, where a number would lose them.
    for (const char* text : {"abc", "0x10", "12abc", "\"1,5\"", "true"})
        EXPECT_THAT(sheets[1], HasSubstr(text));
}

TEST(XlsExport, SampleSheetsSplitAfter29997Rows)
{
    ExportFixture f;
    f.import(rowsOfOneFloat(29998));
    // Clearing the positions recorded during the import leaves only those from the export.
    f.t.progress.detailPositions.clear();
    const std::string file = f.exportTo("split.xls");
    const readers::Book book = readers::readWithXlrd(file);
    ASSERT_THAT(book.sheetNames, ElementsAre("Configuration", "Samples 1", "Samples 2"));
    // 29,997 samples plus three caption rows fill the first sheet to 30,000 rows; the 29,998th
    // sample starts Samples 2 below its own captions, which makes four rows.
    EXPECT_EQ(book.sheetSize.at(1).first, 30000);
    EXPECT_EQ(book.cell(1, 29999, 0).number(), 29996.5);
    EXPECT_EQ(book.cell(1, 29999, 1).number(), 29996.5);
    EXPECT_EQ(book.sheetSize.at(2).first, 4);
    EXPECT_EQ(book.cell(2, 3, 0).number(), 29997.5);
    EXPECT_EQ(book.cell(2, 1, 0).value, "'Time offset'");
    // Progress before sheet rows 101, 201, ... of each sheet: rows exported so far.
    const std::vector<std::int64_t>& positions = f.t.progress.detailPositions;
    // Checkpoints fall at zero-based sheet rows 100, 200, ..., 29900 of the first sheet, 299 in
    // all. Each reports the rows written below the captions: 100 - 3 = 97 first and 29900 - 3 =
    // 29897 last. Samples 2, with four rows, has none.
    ASSERT_EQ(positions.size(), 299u);
    EXPECT_EQ(positions.front(), 97);
    EXPECT_EQ(positions.back(), 29897);

    ExportFixture exact;
    // Exactly 29,997 samples still fit on one sample sheet: its CSV has 30,000 lines.
    exact.import(rowsOfOneFloat(29997));
    ScratchDir out;
    const std::vector<std::string> sheets = readers::sheetsAsCsv(exact.exportTo("exact.xls"), out.path().string());
    ASSERT_EQ(sheets.size(), 2u);
    EXPECT_EQ(std::count(sheets[1].begin(), sheets[1].end(), '\n'), 30000);
}

TEST(XlsExport, NothingImportedGivesTheConfigurationCaptionsAndAnEmptySheet)
{
    ExportFixture f;
    const std::string file = f.exportTo("empty & more.xls");
    const readers::Book book = readers::readWithXlrd(file);
    // With no rows there is no sample sheet to build; the second sheet is an empty one named
    // Sheet2.
    ASSERT_THAT(book.sheetNames, ElementsAre("Configuration", "Sheet2"));
    EXPECT_EQ(book.sheetSize.at(0), std::make_pair(1, 5));
    EXPECT_EQ(book.sheetSize.at(1), std::make_pair(0, 0));
    for (const std::string& line : f.t.log.lines)
        EXPECT_NE(line, "Building sample sheet...");
    ScratchDir out;
    EXPECT_THAT(readers::asGnumericXml(file, out.path().string()), HasSubstr("empty &amp; more.xls [Configuration]"))
        << "an & of the name is no header code";
}

TEST(XlsExport, AbortOrFailureLeavesTheOldFileAndNoOther)
{
    ExportFixture f;
    f.import(rowsOfOneFloat(1000));
    const std::string file = f.dir / "out.xls";
    writeBytes(file, "the old workbook");
    const auto before = f.filesInDir();

    f.t.progress.abortAtCheckpoint = f.t.progress.checkpoints + 3; // start, then two sheet checkpoints
    EXPECT_EQ(f.exportError(file), "aborted by user");
    // The second sheet checkpoint is at sheet row 200, which is 197 rows in.
    EXPECT_EQ(f.t.progress.detailPositions.back(), 197);
    EXPECT_EQ(ExportFixture::bytesOf(file), "the old workbook");
    // The old file is untouched, and no partial or extra file is left in the directory.
    EXPECT_EQ(f.filesInDir(), before);

    // A disk that fills up: the file-size limit stands in for it.
    struct rlimit old {};
    ::getrlimit(RLIMIT_FSIZE, &old);
    // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of ending the
    // process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 8192;
    ::setrlimit(RLIMIT_FSIZE, &small);
    // Clears the abort set up above, so these exports run until their writes fail.
    f.t.progress.abortAtCheckpoint = -1;
    f.t.progress.abortPressed = false;
    const std::string xlsError = f.exportError(file);
    const std::string csvError = f.exportError(f.dir / "out.csv");
    ::setrlimit(RLIMIT_FSIZE, &old);
    // The limit and the handler are restored before anything is checked, so nothing after this
    // point writes under them.
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_THAT(xlsError, HasSubstr("File too large"));
    EXPECT_EQ(csvError, "unable to write output file: File too large");
    EXPECT_EQ(ExportFixture::bytesOf(file), "the old workbook");
    EXPECT_EQ(f.filesInDir(), before);

    // A folder that does not exist makes both formats fail when the file is opened, with the
    // system's reason in the text.
    for (const std::string& missing : {f.dir / "missing/out.xls", f.dir / "missing/out.csv"})
        EXPECT_EQ(f.exportError(missing), "unable to open output file " + missing + ": No such file or directory");
}

TEST(XlsExport, ReplacesAnExistingFileAndWritesEqualWorkbooksTwice)
{
    ExportFixture f;
    f.import(everyKind());
    const std::string file = f.dir / "twice.xls";
    writeBytes(file, "old");
    f.exportTo("twice.xls");
    const std::string first = ExportFixture::bytesOf(file);
    // The second export replaces the first one's file and must write the same bytes.
    f.exportTo("twice.xls");
    EXPECT_NE(first, "old");
    EXPECT_EQ(ExportFixture::bytesOf(file), first);
}

TEST(XlsExport, LimitsOfTheFormatEndInAnErrorText)
{
    // 256 columns of samples: 256 data points, or 128 arrays of two elements.
    for (const int size : {1, 2}) {
        // 256 sample columns plus the time column would need 257; a sheet holds 256, which leaves
        // 255 for samples whether the columns come from single points or from arrays of two.
        ExportFixture f;
        ZdatWriter w;
        w.structure();
        std::vector<std::string> paths;
        std::string values;
        for (int i = 0; i < 256 / size; ++i) {
            // Each data point has size elements and the start value 0, and every element gets the
            // sample value 1.
            w.data("v" + std::to_string(i), 0x31, 5, size, "0");
            paths.push_back(":v" + std::to_string(i));
            for (int e = 0; e < size; ++e)
                values += "1 ";
        }
        w.end().samples(paths).row(ZdatWriter::dtime(0), values);
        f.import(w.end().document());
        EXPECT_EQ(f.exportError(f.dir / "wide.xls"),
                  "too many data points with values for one sheet: 256 columns of samples, a sheet holds 255")
            << size;
    }

    // An array takes the columns its values fill: one that claims more elements than a sheet
    // has columns fits while its values do.
    ExportFixture a;
    a.import(ZdatWriter()
                 .structure()
                 .data("v", 0x31, 5, 300, "0")
                 .end()
                 .samples({":v"})
                 .row(ZdatWriter::dtime(0), "1 2 3")
                 .end()
                 .document());
    // 300 elements are declared but only three values recorded: the time column and three element
    // columns make four columns, and three caption rows and one sample row make four rows.
    const readers::Book claimed = readers::readWithXlrd(a.exportTo("claimed.xls"));
    EXPECT_EQ(claimed.sheetSize.at(1), std::make_pair(4, 4));
    EXPECT_EQ(claimed.cell(1, 1, 3).value, "'v[2]'");
}

// A sheet holds 65,536 rows: the configuration sheet goes on in "Configuration 2", below the
// captions again, as the sample sheets go on. An 8-bit array of as many elements as an item can
// have fills the first sheet and a row of the next; two elements fewer and a data point behind
// them fill the first sheet to its last row.
TEST(XlsExport, TheConfigurationSheetGoesOnInAFurtherSheet)
{
    struct Case {
        int elements;
        std::vector<std::string> sheets;
    };
    // 65534 elements plus after fill rows 1 to 65535, the last of the sheet's 65,536; with 65536
    // elements, bytes[65535] and after move to a second configuration sheet.
    const Case cases[] = {
        {65534, {"Configuration", "Samples 1"}},
        {65536, {"Configuration", "Configuration 2", "Samples 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.elements);
        ExportFixture f;
        f.import(ZdatWriter()
                     .structure()
                     .data("bytes", 0x10, 5, c.elements, "7 8")
                     .data("after", 0x31, 5, 1, "9")
                     .end()
                     .samples({":bytes"})
                     .row(ZdatWriter::dtime(0), "1 2")
                     .end()
                     .document());
        const std::string file = f.exportTo("long.xls");
        const readers::Book book = readers::readWithXlrd(file);
        ASSERT_EQ(book.sheetNames, c.sheets);
        EXPECT_EQ(book.cell(0, 1, 0).value, "':bytes[0]'");
        // The start value "7 8" gives the second element, in row 2, the value 8.
        EXPECT_EQ(book.cell(0, 2, 1).number(), 8.0);
        EXPECT_EQ(book.cell(0, 65534, 0).value, "':bytes[65533]'");
        EXPECT_EQ(book.sheetSize.at(0).first, 65536);
        // The sample sheet comes after every configuration sheet.
        const int samples = static_cast<int>(c.sheets.size()) - 1;
        EXPECT_EQ(book.sheetSize.at(samples), std::make_pair(4, 3)) << "the values fill two columns";
        if (samples == 1) {
            EXPECT_EQ(book.cell(0, 65535, 0).value, "':after'") << "the last row a sheet has";
            continue;
        }
        // The further sheet: captions, widths and header as the first has them.
        const char* captions[] = {"'Path'", "'Value'", "'Unit'", "'Storage'", "'-'"};
        for (int col = 0; col < 5; ++col)
            EXPECT_EQ(book.cell(1, 0, col).value, captions[col]);
        EXPECT_EQ(book.formats.at(book.cell(1, 0, 0).xf), captionFirstFormat);
        EXPECT_EQ(book.heights.at({1, 0}), 390);
        EXPECT_EQ(book.widths.at({1, 0}), 15000);
        EXPECT_EQ(book.cell(1, 1, 0).value, "':bytes[65535]'");
        // The size column still gives the array's full element count on the further sheet.
        EXPECT_EQ(book.cell(1, 1, 4).value, "'65536'");
        EXPECT_EQ(book.cell(1, 2, 0).value, "':after'");
        EXPECT_EQ(book.cell(1, 2, 1).number(), 9.0);
        EXPECT_EQ(book.sheetSize.at(1).first, 3);
        ScratchDir out;
        EXPECT_THAT(readers::asGnumericXml(file, out.path().string()),
                    HasSubstr("Left=\"" + file + " [Configuration 2]\""));
    }
}

// A text longer than a cell holds (32,767 characters) keeps its start, in every sheet; the log
// names the data point, sheet and row of the first ten cells cut and counts the others.
TEST(XlsExport, TextsLongerThanACellKeepTheirStart)
{
    // 32,767 characters is the most that one cell of this format holds.
    const int most = 32767;
    struct Case {
        const char* what;
        std::string text; // code page 1252, as the document has it
        std::size_t characters;
        bool cut;
    };
    const Case cases[] = {
        {"as long as a cell holds", std::string(most, 'a'), most, false},
        {"one character more", std::string(most + 1, 'a'), most + 1, true},
        {"as many two-byte characters", std::string(most, '\xE4'), most, false},
        {"one more", std::string(most + 1, '\xE4'), most + 1, true},
        {"as long as a device's text", std::string(65536, 'a'), 65536, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExportFixture f;
        f.import(ZdatWriter()
                     .structure()
                     .folder("D")
                     .data("text", 0x11, 3, 65535, c.text)
                     .end()
                     .end()
                     .samples({":D:text"})
                     .row(ZdatWriter::dtime(0), c.text)
                     .row(ZdatWriter::dtime(1), "short")
                     .end()
                     .document());
        const std::string file = f.exportTo("texts.xls");
        const readers::Book book = readers::readWithXlrd(file);
        const std::size_t kept = c.cut ? most : c.characters;
        const std::size_t shown = c.text[0] == 'a' ? 1 : 4; // xlrd shows \xe4 for the other
        // The 2 counts xlrd's quotes; each kept character shows as one character, or as four for
        // the byte above 127.
        EXPECT_EQ(book.cell(0, 1, 1).value.size(), 2 + shown * kept) << "start value";
        EXPECT_EQ(book.cell(1, 3, 1).value.size(), 2 + shown * kept) << "sample";
        EXPECT_EQ(book.cell(1, 4, 1).value, "'short'");
        // Only cut texts are logged: once for the start value in Configuration row 2 and once for
        // the sample in Samples 1 row 4, with rows counted from 1.
        const std::vector<std::string> expected =
            c.cut ? std::vector<std::string>{texts::cellTextCut(":D:text", "Configuration", 2, c.characters, most),
                                             texts::cellTextCut(":D:text", "Samples 1", 4, c.characters, most)}
                  : std::vector<std::string>{};
        std::vector<std::string> logged;
        for (const std::string& line : f.t.log.lines)
            if (line.find("than a cell holds") != std::string::npos)
                logged.push_back(line);
        EXPECT_EQ(logged, expected);
    }
    EXPECT_EQ(texts::cellTextCut(":D:text", "Samples 1", 4, 40000, most),
              "The text of :D:text in sheet Samples 1, row 4, has 40000 characters, more than a cell holds: its first "
              "32767 were written.");

    // A long recording of a long text: ten lines name their cells, one more counts the rest.
    ExportFixture f;
    // 25 samples of 40,000 characters and an empty start value, so every cut is on the sample
    // sheet, in rows 4 to 28.
    ZdatWriter w;
    w.structure().data("text", 0x11, 3, 65535, "").end().samples({":text"});
    for (int r = 0; r < 25; ++r)
        w.row(ZdatWriter::dtime(r), std::string(40000, 'b'));
    f.import(w.end().document());
    f.exportTo("many.xls");
    std::vector<std::string> logged;
    for (const std::string& line : f.t.log.lines)
        if (line.find("than a cell holds") != std::string::npos)
            logged.push_back(line);
    ASSERT_EQ(logged.size(), 11u);
    // The tenth named cut is the tenth sample, in row 3 + 10 = 13; the remaining 25 - 10 = 15 are
    // only counted.
    EXPECT_EQ(logged[9], texts::cellTextCut(":text", "Samples 1", 13, 40000, most));
    EXPECT_EQ(logged[10], "15 more texts had more characters than a cell holds: their first 32767 were written.");
}

TEST(ColumnCaption, FolderNameThenEnclosingFolderNameThenFolderPath)
{
    ImportFixture f;
    ZdatWriter w;
    w.structure().folder("$DEVICE").data("$NAME", 0x11, 0, 16, "Device");
    w.folder("ch1").data("$NAME", 0x11, 0, 16, "Channel one").data("u", 81, 5, 1, "0").end();
    w.folder("ch2").data("v", 81, 5, 1, "0").end().end();
    w.folder("loose").folder("deeper").data("w", 81, 5, 1, "0").end().end();
    w.data("top", 81, 5, 1, "0").end();
    f.import(w.end().document());
    const DpSession& s = f.session();
    // ch1 has its own $NAME, ch2 falls back to the enclosing $DEVICE's $NAME, a chain of folders
    // without any $NAME gives its folder path, and a data point at the top level gives an empty
    // caption.
    EXPECT_EQ(dpColumnCaption(s, s.dpByPath.at(":$DEVICE:ch1:u")), "Channel one");
    EXPECT_EQ(dpColumnCaption(s, s.dpByPath.at(":$DEVICE:ch2:v")), "Device");
    EXPECT_EQ(dpColumnCaption(s, s.dpByPath.at(":loose:deeper:w")), ":loose:deeper");
    EXPECT_EQ(dpColumnCaption(s, s.dpByPath.at(":top")), "");
    EXPECT_EQ(dpColumnCaption(s, nullptr), "");
    EXPECT_EQ(s.dpByPath.count(":loose:$NAME"), 0u) << "looking a caption up adds nothing";
}

} // namespace
