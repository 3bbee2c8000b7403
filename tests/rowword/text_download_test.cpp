// Texts from a device's items to the cells of the converter's outputs: the recorder writes
// them into a recording, the server's download joins its files into a zdat document (with
// the copy specialised for log files and with the general copy), and the converter imports
// it and exports `.csv` and `.xls`. Blanks, tabs and quotes inside a text keep every byte.

#include "tests/recording/RecordingSupport.h"
#include "tests/recsheet/export_support.h"
#include "tests/support/EmulatedDevice.h"
#include "tests/support/MeasurementBodies.h"

#include <gtest/gtest.h>

#include "recsheet/core/Texts.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

::testing::Environment* const adapter = ::testing::AddGlobalTestEnvironment(new devicetest::AdapterEnvironment);

struct Text {
    const char* value;
    // What the configuration sheet shows as the item's start value: structure.xml puts it on
    // a line of its own, and the blanks before it cannot be told from the indentation.
    const char* startValue;
};

const Text texts[] = {
    {"a  b", "a  b"},
    {"a\tb", "a\tb"},
    {" lead", "lead"},
    {"trail ", "trail "},
    {"  both  ends  ", "both  ends  "},
    {"\"quoted\"", "\"quoted\""},
    {"in \"side\"", "in \"side\""},
    {"", ""},
    {"   ", ""},
    // Near-misses that read as they did before: no run, no quote.
    {"a b", "a b"},
    {"plain", "plain"},
};
constexpr std::size_t textCount = std::size(texts);

std::string deviceText()
{
    std::string text = "folder $DEVICE {\n";
    for (std::size_t i = 0; i < textCount; ++i)
        text += "  item T" + std::to_string(i) + " 0x11 3 16\n";
    return text + "}\n";
}

// A Python string literal as ascii() writes it, the way xlsdump.py prints a text cell.
std::string pythonAscii(const std::string& s)
{
    const char quote = s.find('\'') != std::string::npos && s.find('"') == std::string::npos ? '"' : '\'';
    std::string out(1, quote);
    for (const char c : s) {
        if (c == quote || c == '\\')
            out += std::string("\\") + c;
        else if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out + quote;
}

// A text cell as xlsdump.py prints it; an empty text is a blank cell.
std::string cellShown(const std::string& text)
{
    return text.empty() ? "-" : pythonAscii(text);
}

// The fields of one CSV line, quotes taken off.
std::vector<std::string> csvFields(const std::string& line)
{
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"')
            fields.back() += line[++i];
        else if (c == '"')
            quoted = !quoted;
        else if (c == ',' && !quoted)
            fields.emplace_back();
        else
            fields.back() += c;
    }
    return fields;
}

class TextDownload : public ::testing::Test {
protected:
    TextDownload() : line(kvel3emu::parseDeviceText(deviceText())), device(line.device) {}

    // Records one sample of every text item and returns the measurement folder.
    boost::filesystem::path record()
    {
        EXPECT_TRUE(device.ensureConnected());
        std::vector<std::string> ids;
        for (std::size_t i = 0; i < textCount; ++i) {
            ids.push_back(std::to_string(i + 1));
            device.setValue(ids.back(), texts[i].value);
        }
        device.handleWriteRequests();
        EXPECT_TRUE(device.logger.start(base.path(), 0, 1, ids));
        EXPECT_TRUE(recordingtest::waitIdle(device.logger));
        return recordingtest::onlyFolder(base.path());
    }

    ScratchDir base;
    devicetest::EmulatedDevice line;
    Device& device;
};

TEST_F(TextDownload, TextsKeepEveryByteToTheCsvAndXlsCells)
{
    const boost::filesystem::path folder = record();
    const struct {
        const char* copy;
        std::string body;
    } downloads[] = {{"specialised copy", downloadedBody(folder)}, {"general copy", generalBody(folder)}};
    for (const auto& download : downloads) {
        SCOPED_TRACE(download.copy);
        ExportFixture f;
        f.import("<?xml version=\"1.0\"?><zdat version=\"2.1\">" + download.body + "</zdat>");
        const std::string csv = ExportFixture::bytesOf(f.exportTo("texts.csv"));
        const std::size_t firstLineEnd = csv.find('\n');
        const std::vector<std::string> row = csvFields(csv.substr(firstLineEnd + 1, csv.size() - firstLineEnd - 2));
        ASSERT_EQ(row.size(), textCount + 1) << csv;
        const readers::Book book = readers::readWithXlrd(f.exportTo("texts.xls"));
        for (std::size_t i = 0; i < textCount; ++i) {
            SCOPED_TRACE(pythonAscii(texts[i].value));
            EXPECT_EQ(row[i + 1], texts[i].value);
            EXPECT_EQ(book.cell(1, 3, static_cast<int>(i) + 1).value, cellShown(texts[i].value));
            EXPECT_EQ(book.cell(0, static_cast<int>(i) + 1, 1).value, cellShown(texts[i].startValue));
        }
    }
}

// A folder whose structure.xml is missing or broken off still gives every recorded value,
// each in the column of its path: those the structure does not describe as texts under it.
TEST_F(TextDownload, WithoutTheStructureEveryValueStaysInTheColumnOfItsPath)
{
    const boost::filesystem::path folder = record();
    const std::string structure = recordingtest::readFile(folder / "structure.xml");
    const std::string brokenOff = structure.substr(0, structure.find("name=\"T4\""));
    for (const std::string* written : {static_cast<const std::string*>(nullptr), &brokenOff}) {
        SCOPED_TRACE(written ? "broken off" : "missing");
        boost::filesystem::remove(folder / "structure.xml");
        if (written)
            writeBytes((folder / "structure.xml").string(), *written);
        ExportFixture f;
        f.import("<?xml version=\"1.0\"?><zdat version=\"2.1\">" + downloadedBody(folder) + "</zdat>");
        const std::string csv = ExportFixture::bytesOf(f.exportTo("texts.csv"));
        const std::size_t firstLineEnd = csv.find('\n');
        const std::vector<std::string> heading = csvFields(csv.substr(0, firstLineEnd));
        const std::vector<std::string> row = csvFields(csv.substr(firstLineEnd + 1, csv.size() - firstLineEnd - 2));
        ASSERT_EQ(heading.size(), textCount + 1) << csv;
        ASSERT_EQ(row.size(), textCount + 1) << csv;
        for (std::size_t i = 0; i < textCount; ++i) {
            const std::string path = ":$DEVICE:T" + std::to_string(i);
            const auto column = std::find(heading.begin(), heading.end(), path);
            ASSERT_NE(column, heading.end()) << path;
            EXPECT_EQ(row[static_cast<std::size_t>(column - heading.begin())], texts[i].value) << path;
            const bool described = written && i < 4;
            EXPECT_EQ(std::count(f.t.log.lines.begin(), f.t.log.lines.end(), texts::noDescription(path)),
                      described ? 0 : 1);
        }
    }
}

} // namespace
