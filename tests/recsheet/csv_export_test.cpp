#include "export_support.h"

#include "recsheet/core/Csv.h"
#include "recsheet/core/Texts.h"

#include <gtest/gtest.h>

namespace {

TEST(CsvExport, TwoRecordingsMergeIntoOneTableInDtimeOrder)
{
    ExportFixture f;
    ZdatWriter first;
    first.measurement("2024-03-05T10:30:12.250000");
    first.structure().folder("$DEVICE").data("a", 81, 5, 1, "0").data("b", 0x31, 5, 1, "0").end().end();
    first.samples({":$DEVICE:b", ":$DEVICE:a"});
    first.row(ZdatWriter::dtime(0), "1 0.5");
    first.row(ZdatWriter::dtime(2), "3 NaN.");
    f.import(first.end().document(), "first.zdat");

    // The second recording adds a text data point whose values need quoting, and has no
    // values for b.
    ZdatWriter second;
    second.structure().folder("$DEVICE").data("t", 0x11, 3, 16, "").end().end();
    second.samples({":$DEVICE:a", ":$DEVICE:t"});
    second.row(ZdatWriter::dtime(1, 500000), "1.5 x,y");
    second.row(ZdatWriter::dtime(2), "2.5 \"q\"\xE4");
    second.row(ZdatWriter::dtime(3), "");
    f.import(second.end().document(), "second.zdat");

    const std::string file = f.exportTo("merged.csv");
    EXPECT_EQ(ExportFixture::bytesOf(file), "Time,:$DEVICE:a,:$DEVICE:b,:$DEVICE:t\n"
                                            "0.000000,0.5,1,\n"
                                            "1.500000,1.5,,\"x,y\"\n"
                                            "2.000000,NaN.,3,\n"
                                            "2.000000,2.5,,\"\"\"q\"\"\xE4\"\n"
                                            "3.000000,,,\n");
    EXPECT_EQ(f.t.log.lines.back(), file + " export finished sucessfully.");
    EXPECT_EQ(f.t.log.lines[f.t.log.lines.size() - 2], file + " export started.");
    EXPECT_EQ(f.t.progress.model().detail, file);
    EXPECT_EQ(f.t.progress.model().detailMaximum, 5);
}

// An array gives a field for each element, named by its path and index; a text with blanks
// is one field, without the row's quotes.
TEST(CsvExport, ArraysGiveAFieldPerElementAndTextsOne)
{
    ExportFixture f;
    f.import(arraysAndTexts());
    EXPECT_EQ(ExportFixture::bytesOf(f.exportTo("arrays.csv")),
              "Time,:$DEVICE:M:volt[0],:$DEVICE:M:volt[1],:$DEVICE:M:volt[2],:$DEVICE:M:label,"
              ":$DEVICE:M:flags[0],:$DEVICE:M:flags[1],:$DEVICE:M:n\n"
              "0.000000,1.5,2.5,-3,\"channel B, left\",true,false,1234567890123\n"
              "1.000000,,,,,,,\n"
              "2.000000,4,5,,,,,\n");
}

// An item without elements keeps a column of its own, empty in every row, and the values
// after it stay in theirs. An array takes the columns its values fill, up to its element
// count: a count that the structure claims and no value fills costs no field in any row.
TEST(CsvExport, ColumnsAreThoseTheValuesFill)
{
    struct Item {
        const char* name;
        int type;
        int size;
    };
    struct Case {
        const char* name;
        std::vector<Item> items;
        std::vector<std::string> rows;
        std::string csv;
    };
    const Case cases[] = {
        {"an item without elements between two",
         {{"A", 0x30, 1}, {"B", 0x30, 0}, {"C", 0x30, 1}},
         {"7  9"},
         "Time,:A,:B,:C\n0.000000,7,,9\n"},
        {"a text and a hex item without elements",
         {{"T", 0x11, 0}, {"H", 0x12, 0}, {"C", 0x30, 1}},
         {"  9"},
         "Time,:T,:H,:C\n0.000000,,,9\n"},
        {"an array whose values fill all its elements",
         {{"v", 0x30, 3}},
         {"1 2", "4 5 6"},
         "Time,:v[0],:v[1],:v[2]\n0.000000,1,2,\n1.000000,4,5,6\n"},
        {"an array whose values fill fewer",
         {{"v", 0x30, 3}},
         {"1 2", "4"},
         "Time,:v[0],:v[1]\n0.000000,1,2\n1.000000,4,\n"},
        {"an array claiming a whole bank", {{"v", 0x00, 65536}}, {"true"}, "Time,:v[0]\n0.000000,true\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExportFixture f;
        ZdatWriter w;
        std::vector<std::string> paths;
        w.structure();
        for (const Item& item : c.items) {
            w.data(item.name, item.type, 5, item.size, "");
            paths.push_back(std::string(":") + item.name);
        }
        w.end().samples(paths);
        for (std::size_t r = 0; r < c.rows.size(); ++r)
            w.row(ZdatWriter::dtime(static_cast<long>(r)), c.rows[r]);
        f.import(w.end().document());
        EXPECT_EQ(ExportFixture::bytesOf(f.exportTo("filled.csv")), c.csv);
    }
}

// A recorded column whose path no structure describes is exported under its path, after the
// described ones, which keep the fields they have without it; the log says it had no
// description.
TEST(CsvExport, ColumnsWithoutDescriptionComeUnderTheirPath)
{
    ExportFixture bare;
    bare.import("<?xml version=\"1.0\"?><zdat><samples><value path=\":D:A\"/>"
                "<row dtime=\"0000000.000000\">7</row></samples></zdat>");
    EXPECT_EQ(ExportFixture::bytesOf(bare.exportTo("bare.csv")), "Time,:D:A\n0.000000,7\n");
    EXPECT_EQ(bare.t.log.lines[1], texts::noDescription(":D:A"));

    const auto recording = [](bool withUnknown) {
        ZdatWriter w;
        w.structure().folder("$DEVICE").data("a", 81, 5, 1, "0").data("t", 0x11, 3, 16, "").end().end();
        if (withUnknown) {
            w.samples({":D:x", ":$DEVICE:a", ":D:y", ":$DEVICE:t"});
            w.row(ZdatWriter::dtime(0), "u 0.5 \"v w\" \"x  y\"");
            w.row(ZdatWriter::dtime(1), "1.5 2.5");
        } else {
            w.samples({":$DEVICE:a", ":$DEVICE:t"});
            w.row(ZdatWriter::dtime(0), "0.5 \"x  y\"");
            w.row(ZdatWriter::dtime(1), "2.5");
        }
        return w.end().document();
    };
    ExportFixture known, mixed;
    known.import(recording(false));
    mixed.import(recording(true));
    EXPECT_EQ(ExportFixture::bytesOf(known.exportTo("known.csv")), "Time,:$DEVICE:a,:$DEVICE:t\n"
                                                                   "0.000000,0.5,x  y\n"
                                                                   "1.000000,2.5,\n");
    EXPECT_EQ(ExportFixture::bytesOf(mixed.exportTo("mixed.csv")), "Time,:$DEVICE:a,:$DEVICE:t,:D:x,:D:y\n"
                                                                   "0.000000,0.5,x  y,u,v w\n"
                                                                   "1.000000,2.5,,1.5,\n");
}

// The rows are written with the detail bar following them and the display taking events,
// as the workbook's are; Abort at one of these checkpoints leaves no file and an old one as it
// was.
TEST(CsvExport, AbortAtACheckpointLeavesNoFileAndTheOldOneAsItWas)
{
    ExportFixture f;
    f.import(rowsOfOneFloat(1000));
    const std::string file = f.dir / "out.csv";
    writeBytes(file, "the old table");
    const auto before = f.filesInDir();

    f.t.progress.detailPositions.clear();
    const int atStart = f.t.progress.checkpoints;
    f.t.progress.abortAtCheckpoint = atStart + 4; // the start of the export, then rows 0, 100, 200
    EXPECT_EQ(f.exportError(file), "aborted by user");
    EXPECT_EQ(f.t.progress.detailPositions, (std::vector<std::int64_t>{0, 100, 200}));
    EXPECT_EQ(ExportFixture::bytesOf(file), "the old table");
    EXPECT_EQ(f.filesInDir(), before);

    f.t.progress.abortAtCheckpoint = -1;
    f.t.progress.abortPressed = false;
    f.t.progress.detailPositions.clear();
    f.exportTo("out.csv");
    std::vector<std::int64_t> everyHundredRows;
    for (std::int64_t row = 0; row < 1000; row += 100)
        everyHundredRows.push_back(row);
    EXPECT_EQ(f.t.progress.detailPositions, everyHundredRows);
    EXPECT_EQ(ExportFixture::bytesOf(file).substr(0, 14), "Time,:$DEVICE:");
}

// Abort pressed before the export starts, in the same run (an import of a Convert that was
// aborted, and the question answered Yes), stops an export of either type before it writes,
// however few rows it has: none reach the writers' checkpoints.
TEST(ExportFile, AnAbortBeforeTheExportWritesNothing)
{
    struct Case {
        const char* name;
        bool rows; // ten rows imported, else nothing
    };
    for (const Case& c :
         {Case{"rows.csv", true}, Case{"rows.xls", true}, Case{"none.csv", false}, Case{"none.xls", false}}) {
        SCOPED_TRACE(c.name);
        ExportFixture f;
        if (c.rows)
            f.import(tenRowsOfThree());
        const std::string file = f.dir / c.name;
        writeBytes(file, "old");
        const auto before = f.filesInDir();
        f.t.progress.abortPressed = true;
        EXPECT_EQ(f.exportError(file), "aborted by user");
        EXPECT_EQ(ExportFixture::bytesOf(file), "old");
        EXPECT_EQ(f.exportError(f.dir / "table.txt"), "unsupported file extension") << "the name comes first";
        EXPECT_EQ(f.filesInDir(), before);
    }
}

TEST(CsvExport, NothingImportedGivesTheTimeCaptionAlone)
{
    ExportFixture f;
    EXPECT_EQ(ExportFixture::bytesOf(f.exportTo("empty.csv")), "Time\n");
}

TEST(Csv, FieldsAreQuotedOnlyWhereTheyNeedIt)
{
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "plain"},         {"", ""},
        {"a,b", "\"a,b\""},         {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"a\nb", "\"a\nb\""},       {"a\rb", "\"a\rb\""},
        {"\xE4 \xFC", "\xE4 \xFC"}, {" padded ", " padded "},
    };
    for (const auto& [field, expected] : cases) {
        std::string line;
        appendCsvField(line, field);
        EXPECT_EQ(line, expected);
    }
}

TEST(Csv, TimeOffsetsLoseTheirPadding)
{
    const std::pair<std::string, std::string> cases[] = {
        {"0000012.345678", "12.345678"},
        {"0000000.000000", "0.000000"},
        {"1234567.000001", "1234567.000001"},
        {"007", "7"},
        {"", ""},
        {"12:00", "12:00"},
        {"00a.5", "00a.5"},
        {".5", ".5"},
    };
    for (const auto& [dtime, expected] : cases)
        EXPECT_EQ(timeOffsetText(dtime), expected) << dtime;
}

TEST(ExportFile, TheExtensionChoosesTheWriter)
{
    ExportFixture f;
    f.import(tenRowsOfThree());
    const std::string dottedFolder = f.dir / "folder.xls";
    boost::filesystem::create_directory(dottedFolder);
    struct Case {
        std::string name;
        std::string error;
        const char* startsWith; // the first bytes of a file that was written
    };
    const Case cases[] = {
        {"upper.XLS", "", "\xD0\xCF\x11\xE0"},
        {"mixed.Xls", "", "\xD0\xCF\x11\xE0"},
        {"upper.CSV", "", "Time,"},
        {"table.xlsx", "unsupported file extension", nullptr},
        {"table.txt", "unsupported file extension", nullptr},
        {"table", "unsupported file extension", nullptr},
        {"folder.xls/table", "unsupported file extension", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = f.dir / c.name;
        EXPECT_EQ(f.exportError(file), c.error);
        if (c.startsWith != nullptr)
            EXPECT_EQ(ExportFixture::bytesOf(file).substr(0, std::strlen(c.startsWith)), c.startsWith);
        else
            EXPECT_FALSE(boost::filesystem::exists(file));
    }
}

} // namespace
