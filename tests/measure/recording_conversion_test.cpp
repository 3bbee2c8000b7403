// A recording of every item of the emulated device, from the server binary to a workbook and
// a CSV file made by the recsheet program, read back with xlrd: every value in its own data
// point's column, typed by its kind, whatever texts with blanks stand before it in the rows.
#include "MeasureServer.h"
#include "RecorderWait.h"
#include "tests/support/ScratchDir.h"

#include "tests/xls/readers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Each sample column of the device as the workbook shows it: the caption (its folder's name),
// the data point's name, and the type and value of its cells as xlrd prints them.
struct Column {
    const char* caption;
    const char* name;
    // type is xlrd's cell kind; value is as xlrd prints it, so texts keep their quotes and numbers
    // gain a decimal point, e.g. 3600 in the recording prints as 3600.0.
    const char* type;
    const char* value;
};

// Captions in xlrd's quoting; the third folder's caption is its $NAME text, while the CSV header
// further down names that folder :$DEVICE:CONFIG.
const char* const systemFolder = "':$DEVICE:$SYSTEM'";
const char* const measureFolder = "':$DEVICE:MEASURE'";
const char* const configName = "'Settings of channel A'";

// Ordered as the workbook's columns, not as the values arrive: the $NAME text recorded first in
// each row lands in the last column, and arrays spread over one column per element, so 13
// requested items fill 19 columns.
const Column deviceColumns[] = {
    {systemFolder, "'$SERIAL'", "text", "'SN-000123'"},
    {systemFolder, "'$DEVTYPE'", "text", "'KV3-EMU'"},
    {systemFolder, "'UPTIME'", "number", "3600.0"},
    {measureFolder, "'VOLTAGE[0]'", "number", "1.5"},
    {measureFolder, "'VOLTAGE[1]'", "number", "2.5"},
    {measureFolder, "'VOLTAGE[2]'", "number", "3.5"},
    {measureFolder, "'VOLTAGE[3]'", "number", "4.5"},
    {measureFolder, "'CURRENT'", "number", "0.25"},
    {measureFolder, "'FLAGS[0]'", "text", "'true'"},
    {measureFolder, "'FLAGS[1]'", "text", "'false'"},
    {measureFolder, "'FLAGS[2]'", "text", "'true'"},
    {measureFolder, "'COUNTS[0]'", "number", "100.0"},
    {measureFolder, "'COUNTS[1]'", "number", "200.0"},
    {measureFolder, "'TOTAL'", "number", "1234567890123.0"},
    {configName, "'SETPOINT'", "number", "-5.0"},
    {configName, "'GAIN'", "number", "1.25"},
    {configName, "'LABEL'", "text", R"('ch "B" \\ 2, x')"},
    {configName, "'CODE'", "text", "'0a1b2c3d'"},
    {configName, "'$NAME'", "text", configName},
};

std::string readFile(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Clears the display variables and picks Qt's offscreen platform so the converter runs without a
// screen; the output name's extension alone decides between workbook and CSV, as the two calls
// below show.
readers::Run recsheet(const std::string& input, const std::string& output)
{
    return readers::run("env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen " +
                        readers::quoted(RECSHEET_PROGRAM) + " " + readers::quoted(input) + " " +
                        readers::quoted(output));
}

TEST(RecordingConversion, EveryItemOfTheDeviceLandsInItsOwnColumn)
{
    MeasureServer machine({"--device", systemDeviceFile()});
    HttpClient client = machine.client();
    // A text with blanks, quotes, a backslash and a comma goes into LABEL (id 11).
    const std::string label = R"(ch "B" \ 2, x)";
    // The write reply echoes the stored value, so a mangled quote or backslash fails here before
    // any recording starts.
    ASSERT_THAT(client.post("/dev/write.xml", "11=" + label).body, HasSubstr(">" + label + "</data>"));

    // Every item, the folder's name with blanks first, so that each text stands before values.
    const HttpReply started = client.get("/dev/logger.xml?action=start&interval=100&samples=2&13&1&2&3&4&5&6&7&8&9&"
                                         "10&11&12");
    std::smatch name;
    // The recording is named by its start time, which later selects its .zdat file.
    ASSERT_TRUE(std::regex_search(started.body, name, std::regex("<logfiles name=\"([0-9]{8}T[0-9]{6})\"")));
    waitUntilIdle(client);
    const HttpReply zdat = client.get("/dev/logfiles/" + std::string(name[1]) + ".zdat");
    ASSERT_EQ(zdat.status, 200u);
    EXPECT_THAT(zdat.body, HasSubstr(R"(<row dtime="0000000.)"));
    // In a row, texts with blanks are wrapped in quotes with inner quotes and backslashes escaped
    // by a backslash, while other values stand bare, one blank apart.
    EXPECT_THAT(zdat.body, HasSubstr(R"(">"Settings of channel A" SN-000123 KV3-EMU 3600 1.5 2.5 3.5 4.5 0.25 )"
                                     R"(true false true 100 200 1234567890123 -5 1.25 "ch \"B\" \\ 2, x" )"
                                     R"(0a1b2c3d</row>)"));

    ScratchDir out;
    const std::string recording = out.write("rec.zdat", zdat.body).string();
    const readers::Run toXls = recsheet(recording, out / "rec.xls");
    ASSERT_EQ(toXls.status, 0) << toXls.out;
    // The count is of recorded items, 13, not of the 19 columns they expand to.
    EXPECT_THAT(toXls.out, HasSubstr("Successfully converted 2 rows with 13 values."));
    EXPECT_THAT(toXls.out, Not(HasSubstr("dropped")));
    EXPECT_THAT(toXls.out, Not(HasSubstr("left empty")));

    const readers::Book book = readers::readWithXlrd(out / "rec.xls");
    const int columns = static_cast<int>(std::size(deviceColumns));
    // Column 0 holds the time, hence one column more than the device has; rows 3 and 4 are the two
    // samples.
    ASSERT_EQ(book.sheetSize.at(1), std::make_pair(5, columns + 1));
    for (int c = 1; c <= columns; ++c) {
        const Column& expected = deviceColumns[c - 1];
        SCOPED_TRACE(expected.name);
        EXPECT_EQ(book.cell(1, 0, c).value, expected.caption);
        EXPECT_EQ(book.cell(1, 1, c).value, expected.name);
        for (int row = 3; row < 5; ++row) {
            EXPECT_EQ(book.cell(1, row, c).type, expected.type);
            EXPECT_EQ(book.cell(1, row, c).value, expected.value);
        }
    }

    const readers::Run toCsv = recsheet(recording, out / "rec.csv");
    ASSERT_EQ(toCsv.status, 0) << toCsv.out;
    const std::string csv = readFile(out / "rec.csv");
    // The CSV header names each column by the full path of its data point instead of the caption.
    EXPECT_THAT(csv, HasSubstr("Time,:$DEVICE:$SYSTEM:$SERIAL,:$DEVICE:$SYSTEM:$DEVTYPE,:$DEVICE:$SYSTEM:UPTIME,"
                               ":$DEVICE:MEASURE:VOLTAGE[0],:$DEVICE:MEASURE:VOLTAGE[1],:$DEVICE:MEASURE:VOLTAGE[2],"
                               ":$DEVICE:MEASURE:VOLTAGE[3],:$DEVICE:MEASURE:CURRENT,:$DEVICE:MEASURE:FLAGS[0],"
                               ":$DEVICE:MEASURE:FLAGS[1],:$DEVICE:MEASURE:FLAGS[2],:$DEVICE:MEASURE:COUNTS[0],"
                               ":$DEVICE:MEASURE:COUNTS[1],:$DEVICE:MEASURE:TOTAL,:$DEVICE:CONFIG:SETPOINT,"
                               ":$DEVICE:CONFIG:GAIN,:$DEVICE:CONFIG:LABEL,:$DEVICE:CONFIG:CODE,"
                               ":$DEVICE:CONFIG:$NAME\n"));
    // Each row begins with a comma after the time; the label is quoted CSV-style with doubled
    // quotes, and its backslash stays single.
    const std::string values = R"(,SN-000123,KV3-EMU,3600,1.5,2.5,3.5,4.5,0.25,true,false,true,100,200,)"
                               R"(1234567890123,-5,1.25,"ch ""B"" \ 2, x",0a1b2c3d,Settings of channel A)"
                               "\n";
    // One header line plus one line per sample.
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 3);
    std::size_t found = 0;
    // Searching on from at + 1 counts every occurrence, so a single row that matched could not
    // pass as two.
    for (std::size_t at = csv.find(values); at != std::string::npos; at = csv.find(values, at + 1))
        ++found;
    EXPECT_EQ(found, 2u) << csv;
}

// A device whose 200 items lie six folders deep under names of 40 characters: each path
// repeats the folder names, so the paths take some three times the bytes of the structure
// that names them, and the converter takes the recording whole.
TEST(RecordingConversion, ItemsDeepUnderLongFolderNamesConvert)
{
    const int depth = 6, items = 200;
    // Each folder name is "LEVEL", the level's digit and 34 copies of one letter, 40 characters,
    // e.g. level 0 is LEVEL0 followed by 34 'a'.
    std::string device = "admin-key 00 11 22 33 44 55 66 77\nfolder $DEVICE {\n";
    std::string folders = ":$DEVICE";
    for (int level = 0; level < depth; ++level) {
        const std::string name = "LEVEL" + std::to_string(level) + std::string(34, char('a' + level));
        device += "folder " + name + " {\n";
        folders += ":" + name;
    }
    for (int i = 1; i <= items; ++i)
        device += "item VALUE" + std::to_string(i) + " 0x30 1 1 " + std::to_string(1000 + i) + "\n";
    // depth + 1 closing braces: one per level and one for $DEVICE.
    for (int level = 0; level <= depth; ++level)
        device += "}\n";
    ScratchDir out;
    MeasureServer machine({"--device", out.write("deep.dev", device).string()});
    HttpClient client = machine.client();

    const HttpReply started = client.get("/dev/logger.xml?action=start&interval=100&samples=2&1&100&200");
    std::smatch name;
    ASSERT_TRUE(std::regex_search(started.body, name, std::regex("<logfiles name=\"([0-9]{8}T[0-9]{6})\"")));
    waitUntilIdle(client);
    const HttpReply zdat = client.get("/dev/logfiles/" + std::string(name[1]) + ".zdat");
    ASSERT_EQ(zdat.status, 200u);
    // The structure in the recording names all 200 items, though only three of them are sampled.
    EXPECT_EQ(countOf(zdat.body, "<data name=\"VALUE"), items);
    EXPECT_EQ(countOf(zdat.body, ">1001 1100 1200</row>"), 2);

    const std::string recording = out.write("deep.zdat", zdat.body).string();
    const readers::Run toCsv = recsheet(recording, out / "deep.csv");
    ASSERT_EQ(toCsv.status, 0) << toCsv.out;
    EXPECT_THAT(toCsv.out, HasSubstr("Successfully converted 2 rows with 3 values."));
    const std::string csv = readFile(out / "deep.csv");
    EXPECT_THAT(
        csv, ::testing::StartsWith("Time," + folders + ":VALUE1," + folders + ":VALUE100," + folders + ":VALUE200\n"));
    // Two sample rows, each holding the three values after its time column.
    EXPECT_EQ(countOf(csv, ",1001,1100,1200\n"), 2) << csv;

    const readers::Run toXls = recsheet(recording, out / "deep.xls");
    ASSERT_EQ(toXls.status, 0) << toXls.out;
    const readers::Book book = readers::readWithXlrd(out / "deep.xls");
    // The first sheet lists the items one row each below a first row, so VALUE200's full path
    // stands in row 200.
    EXPECT_EQ(book.sheetSize.at(0), std::make_pair(items + 1, 5));
    EXPECT_EQ(book.cell(0, items, 0).value, "'" + folders + ":VALUE200'");
}

} // namespace
