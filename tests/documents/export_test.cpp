#include "documents_support.h"

#include "documents/MeasurementExport.h"
#include "tests/support/MeasurementBodies.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string measurementElement =
    "<measurement time=\"2024-03-05T09:30:12.250000Z\" localtime=\"2024-03-05T10:30:12.250000\" "
    "interval=\"1000\" samples=\"60\"/>";
const std::string structureElement =
    "<structure><folder name=\"$DEVICE\"><folder name=\"$SYSTEM\">"
    "<data name=\"$SERIAL\" type=\"0x11\" bank=\"2\" size=\"8\" id=\"3\" linkid=\"0x00020010\">123456</data>"
    "<data name=\"$NOTE\" type=\"0x11\" bank=\"2\" size=\"8\" id=\"4\" linkid=\"0x00020018\"/>"
    "</folder></folder></structure>";
const std::string valueElements = "<value path=\":$DEVICE:$SYSTEM:$SERIAL\"/><value path=\":$DEVICE:$MEASURE:$U\"/>";
const std::string unknownSummary = "<summary interval=\"?\" samples=\"?\" serial=\"?\"/>";

// The body as any writer gets it; the download's, with its log files copied as they stand,
// must be the same.
std::string exported(const boost::filesystem::path& folder)
{
    const std::string body = compactOutput([&](movra::xml::oxmlbasestream& out) { exportMeasurement(out, folder); });
    EXPECT_EQ(downloadedBody(folder), body);
    return body;
}

TEST(MeasurementExport, FinishedRecordingGivesTheBodyByteForByte)
{
    ScratchDir dir;
    writeBytes(dir / "measurement.xml", recorded::measurement);
    writeBytes(dir / "structure.xml", recorded::structure);
    writeBytes(dir / "0.log", recorded::logHeader + recorded::row("0000000.000012", "123456 3.5") +
                                  recorded::row("0000001.000020", "two  blanks 7") + "</samples>");
    // A file whose span held no due sample.
    writeBytes(dir / "1.log", recorded::logHeader + "</samples>");
    writeBytes(dir / "2.log", recorded::logHeader + recorded::row("5400000.000004", "123456 -2") + "</samples>");
    writeBytes(dir / "summary.xml", recorded::summary);

    EXPECT_EQ(exported(dir.path()),
              measurementElement + structureElement + //
                  "<samples>" + valueElements +
                  "<row dtime=\"0000000.000012\">123456 3.5</row>"                //
                  "<row dtime=\"0000001.000020\">two  blanks 7</row></samples>" + //
                  "<samples>" +
                  valueElements + "</samples>" + //
                  "<samples>" + valueElements +
                  "<row dtime=\"5400000.000004\">123456 -2</row></samples>" //
                  "<summary interval=\"1000\" samples=\"60\" serial=\"123456\"/>");
}

// A start value keeps its bytes but for the line break and indentation around it in
// structure.xml; blanks before it cannot be told from the indentation.
TEST(MeasurementExport, StartValuesKeepTheirBytesWithoutTheLayout)
{
    const struct {
        std::string written; // between the start tag and the end tag in structure.xml
        std::string exported;
    } values[] = {
        {"\n        x  y\n      ", "x  y"},     {"\n        a\tb\n      ", "a\tb"},
        {"\n        trail \n      ", "trail "}, {"\n        two\nlines\n      ", "two\nlines"},
        {"\r\n        crlf\r\n      ", "crlf"}, {"\n         lead\n      ", "lead"},
        {"inline  text", "inline  text"},       {"\n        plain\n      ", "plain"},
    };
    for (const auto& value : values) {
        SCOPED_TRACE(value.exported);
        ScratchDir dir;
        writeBytes(dir / "structure.xml", "<?xml version=\"1.0\"?>\n<structure>\n  <folder name=\"$DEVICE\">\n"
                                          "      <data name=\"T\" type=\"17\" bank=\"3\" size=\"16\" id=\"1\">" +
                                              value.written + "</data>\n  </folder>\n</structure>\n");
        EXPECT_EQ(exported(dir.path()), "<structure><folder name=\"$DEVICE\"><data name=\"T\" type=\"17\" bank=\"3\" "
                                        "size=\"16\" id=\"1\">" +
                                            value.exported + "</data></folder></structure>" + unknownSummary);
    }
}

// The recorder is still at work: no summary yet, and the current file is caught in the
// middle of a row.
TEST(MeasurementExport, RunningRecordingGivesAWellFormedBodyWithoutTheTornRow)
{
    ScratchDir dir;
    writeBytes(dir / "measurement.xml", recorded::measurement);
    writeBytes(dir / "structure.xml", recorded::structure);
    writeBytes(dir / "0.log", recorded::logHeader + recorded::row("0000000.000012", "123456 3.5") +
                                  "<row dtime=\"0000001.000020\">123456 3.");

    EXPECT_EQ(exported(dir.path()), measurementElement + structureElement + "<samples>" + valueElements +
                                        "<row dtime=\"0000000.000012\">123456 3.5</row></samples>" + unknownSummary);
}

TEST(MeasurementExport, MissingFilesAreLeftOut)
{
    ScratchDir dir;
    // Stopped before anything was written, or a folder that is not there at all.
    EXPECT_EQ(exported(dir.path()), unknownSummary);
    EXPECT_EQ(exported(dir.path() / "20240305T103012"), unknownSummary);

    // A gap in the numbering ends the log files; no measurement.xml gives no element.
    writeBytes(dir / "0.log", recorded::logHeader + recorded::row("0000000.000001", "1 2") + "</samples>");
    writeBytes(dir / "2.log", recorded::logHeader + recorded::row("0003600.000001", "3 4") + "</samples>");
    writeBytes(dir / "structure.xml", "");
    writeBytes(dir / "summary.xml", "<?xml version=\"1.0\"?>\n<summary interval=\"500\" samples=\"1\"/>\n");
    EXPECT_EQ(exported(dir.path()), "<samples>" + valueElements + "<row dtime=\"0000000.000001\">1 2</row></samples>" +
                                        "<summary interval=\"500\" samples=\"1\"/>");
}

} // namespace
