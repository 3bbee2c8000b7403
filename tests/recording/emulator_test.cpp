// Recordings of a device on the emulated line, on the real clocks: the folder, the exact
// documents and rows, and a recording stopped part-way.

#include "EventLogFile.h"
#include "RecordingSupport.h"
#include "tests/support/EmulatedDevice.h"
#include "tests/support/ScratchDir.h"
#include "tools/emulator/DeviceDescription.h"

#include "movra/xml/oxmlstream.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

using namespace recordingtest;
using boost::filesystem::path;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;

namespace {

::testing::Environment* const adapter = ::testing::AddGlobalTestEnvironment(new devicetest::AdapterEnvironment);
// The device's disconnect ends its recording, which the event log reports.
::testing::Environment* const eventLog = ::testing::AddGlobalTestEnvironment(new EventLogFile);

class EmulatedRecording : public ::testing::Test {
protected:
    EmulatedRecording() : line(kvel3emu::loadDeviceFile(KVEL3_SOURCE_DIR "/tools/emulator/devices/system.dev"))
    {
        // Three hours east of UTC all year, so the local times are easy to check.
        ::setenv("TZ", "XYZ-3", 1);
        ::tzset();
        EXPECT_TRUE(line.device.ensureConnected());
    }

    path onlyFolder() const
    {
        std::vector<path> found;
        for (const auto& entry : boost::filesystem::directory_iterator(base.path()))
            found.push_back(entry.path());
        EXPECT_EQ(found.size(), 1u);
        return found.empty() ? path() : found.front();
    }

    ScratchDir base;
    devicetest::EmulatedDevice line;
    Logger& recorder = line.device.logger;
};

// The structure document of the device file system.dev, in the indented full structure
// form: ids in decoding order, each item's bytes at the end of its bank.
std::string systemStructure()
{
    struct Item {
        const char* name;
        int type, bank, count;
        const char* linkid;
        const char* value;
    };
    const std::vector<std::pair<const char*, std::vector<Item>>> folders = {
        {"$SYSTEM",
         {{"$SERIAL", 0x11, 3, 12, "0x00030000", "SN-000123"},
          {"$DEVTYPE", 0x11, 3, 8, "0x0003000c", "KV3-EMU"},
          {"UPTIME", 0x30, 1, 1, "0x00010000", "3600"}}},
        {"MEASURE",
         {{"VOLTAGE", 0x51, 1, 4, "0x00010004", "1.5 2.5 3.5 4.5"},
          {"CURRENT", 0x62, 1, 1, "0x00010014", "0.25"},
          {"FLAGS", 0x00, 1, 3, "0x0001001c", "true false true"},
          {"COUNTS", 0x20, 1, 2, "0x0001001f", "100 200"},
          {"TOTAL", 0x40, 1, 1, "0x00010023", "1234567890123"}}},
        {"CONFIG",
         {{"SETPOINT", 0x30, 2, 1, "0x00020000", "-5"},
          {"GAIN", 0x50, 2, 1, "0x00020004", "1.25"},
          {"LABEL", 0x11, 3, 16, "0x00030014", "channel-A"},
          {"CODE", 0x12, 2, 4, "0x00020008", "0a1b2c3d"},
          {"$NAME", 0x11, 3, 24, "0x00030024", "Settings of channel A"}}},
    };
    std::string text = std::string(declaration) + "\n<structure>\n  <folder name=\"$DEVICE\">\n";
    int id = 0;
    for (const auto& folder : folders) {
        text += std::string("    <folder name=\"") + folder.first + "\">\n";
        for (const Item& i : folder.second) {
            text += std::string("      <data name=\"") + i.name + "\" type=\"" + std::to_string(i.type) + "\" bank=\"" +
                    std::to_string(i.bank) + "\" size=\"" + std::to_string(i.count) + "\" id=\"" +
                    std::to_string(++id) + "\" linkid=\"" + i.linkid + "\">\n        " + i.value + "\n      </data>\n";
        }
        text += "    </folder>\n";
    }
    return text + "  </folder>\n</structure>\n";
}

// The `.zdat` body of a folder, compact.
std::string exported(const path& folder)
{
    std::ostringstream text;
    {
        movra::xml::oxmlstream out(text, true);
        Logger::exportMeasurement(out, folder);
    }
    return text.str();
}

const std::vector<std::string> selections = {":$DEVICE:$SYSTEM:$SERIAL", "4", "6", ":no:such:path", "999"};

const std::string logHeader = std::string(declaration) + "<samples>\n"
                                                         "<value path=\":$DEVICE:$SYSTEM:$SERIAL\"/>\n"
                                                         "<value path=\":$DEVICE:MEASURE:VOLTAGE\"/>\n"
                                                         "<value path=\":$DEVICE:MEASURE:FLAGS\"/>\n"
                                                         "<value path=\":no:such:path\"/>\n"
                                                         "<value path=\"\"/>\n";

// The row times of a log file whose rows all carry the selection's values.
std::vector<std::string> rowTimes(const std::string& rows)
{
    static const std::regex row(
        "<row dtime=\"(\\d{7}\\.\\d{6})\">SN-000123 1\\.5 2\\.5 3\\.5 4\\.5 true false true 0 0</row>\n");
    std::vector<std::string> times;
    std::string rest = rows;
    std::smatch m;
    while (std::regex_search(rest, m, row, std::regex_constants::match_continuous)) {
        times.push_back(m[1]);
        rest = m.suffix();
    }
    EXPECT_TRUE(rest.empty() || rest == "</samples>") << rest;
    return times;
}

TEST_F(EmulatedRecording, ThreeSamplesGiveExactDocumentsAndRows)
{
    ASSERT_TRUE(recorder.start(base.path(), 100, 3, selections));
    ASSERT_TRUE(waitIdle(recorder));
    const path folder = onlyFolder();

    const std::string measurement = readFile(folder / "measurement.xml");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(measurement, m,
                                 std::regex("<\\?xml version=\"1\\.0\"\\?>\n<measurement time=\"([-0-9T:.]+)Z\" "
                                            "localtime=\"([-0-9T:.]+)\" interval=\"100\" samples=\"3\"/>\n")))
        << measurement;
    const std::string utc = m[1];
    const std::string local = m[2];
    ASSERT_THAT(utc, MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}(\\.[0-9]{6})?"));
    using boost::posix_time::ptime;
    const ptime start = boost::date_time::parse_delimited_time<ptime>(utc, 'T');
    EXPECT_EQ(boost::date_time::parse_delimited_time<ptime>(local, 'T') - start, boost::posix_time::hours(3));
    // The local start second names the folder.
    EXPECT_EQ(folder.filename().string(),
              boost::posix_time::to_iso_string(start + boost::posix_time::hours(3)).substr(0, 15));

    EXPECT_EQ(readFile(folder / "structure.xml"), systemStructure());

    const std::string log = readFile(folder / "0.log");
    ASSERT_EQ(log.substr(0, logHeader.size()), logHeader);
    EXPECT_THAT(log, ::testing::EndsWith("</row>\n</samples>"));
    const std::vector<std::string> times = rowTimes(log.substr(logHeader.size()));
    ASSERT_EQ(times.size(), 3u);
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
    EXPECT_FALSE(boost::filesystem::exists(folder / "1.log"));

    EXPECT_EQ(readFile(folder / "summary.xml"),
              std::string(declaration) + "\n<summary interval=\"100\" samples=\"3\" serial=\"SN-000123\"/>\n");

    // The folder reads back as one document.
    EXPECT_THAT(
        exported(folder),
        MatchesRegex("<measurement time=\"" + utc + "Z\" localtime=\"" + local +
                     "\" interval=\"100\" samples=\"3\"/><structure><folder name=\"\\$DEVICE\">.*</structure>"
                     "<samples><value path=\":\\$DEVICE:\\$SYSTEM:\\$SERIAL\"/>.*<value path=\"\"/>"
                     "(<row dtime=\"[0-9.]{14}\">SN-000123 1.5 2.5 3.5 4.5 true false true 0 0</row>){3}</samples>"
                     "<summary interval=\"100\" samples=\"3\" serial=\"SN-000123\"/>"));
}

TEST_F(EmulatedRecording, ALongSelectionKeepsItsOrderAndLeavesTheDeviceTablesAlone)
{
    // Far more selections than the recorder resolves under one hold of the device lock.
    const int copies = 5001;
    std::vector<std::string> many;
    for (int i = 0; i < copies; ++i)
        many.insert(many.end(), selections.begin(), selections.end());
    ASSERT_TRUE(recorder.start(base.path(), 10, 1, many));
    ASSERT_TRUE(waitIdle(recorder));

    const std::string valueLines =
        logHeader.substr(std::string(declaration).size() + std::string("<samples>\n").size());
    std::string header = std::string(declaration) + "<samples>\n";
    std::string values = "SN-000123 1.5 2.5 3.5 4.5 true false true 0 0";
    for (int i = 1; i < copies; ++i)
        values += " SN-000123 1.5 2.5 3.5 4.5 true false true 0 0";
    for (int i = 0; i < copies; ++i)
        header += valueLines;
    const std::string log = readFile(onlyFolder() / "0.log");
    ASSERT_EQ(log.substr(0, header.size()), header);
    const std::string row = log.substr(header.size());
    EXPECT_EQ(row.substr(0, 12), "<row dtime=\"");
    EXPECT_EQ(row.substr(26), "\">" + values + "</row>\n</samples>");
    EXPECT_EQ(line.device.pathTable().size(), 13u);
    EXPECT_EQ(line.device.itemTable().size(), 13u);
}

TEST_F(EmulatedRecording, AStopPartWayStillLeavesAWellFormedSummary)
{
    ASSERT_TRUE(recorder.start(base.path(), 50, 1000, selections));
    const path folder = onlyFolder();
    // Wait for two rows, then stop.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    auto rowsSoFar = [&] {
        const std::string log = readFile(folder / "0.log");
        return log.size() < logHeader.size() ? 0 : rowTimes(log.substr(logHeader.size())).size();
    };
    while (rowsSoFar() < 2 && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));

    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(recorder.stop());
    ASSERT_TRUE(waitIdle(recorder));
    EXPECT_THAT(::testing::internal::GetCapturedStdout(), HasSubstr("interrupted by exception\n"));

    // The stop strikes in the sleep after a row; the summary counts every row.
    const std::string log = readFile(folder / "0.log");
    EXPECT_THAT(log, ::testing::EndsWith("</row>\n"));
    const std::size_t rows = rowTimes(log.substr(logHeader.size())).size();
    ASSERT_GE(rows, 2u);
    EXPECT_EQ(readFile(folder / "summary.xml"), std::string(declaration) + "\n<summary interval=\"50\" samples=\"" +
                                                    std::to_string(rows) + "\" serial=\"SN-000123\"/>\n");
    // The broken-off log file still exports as a closed element.
    EXPECT_THAT(exported(folder), HasSubstr("</row></samples><summary interval=\"50\""));
}

TEST_F(EmulatedRecording, DestroyingTheDeviceEndsAndJoinsTheRecording)
{
    auto own = std::make_unique<devicetest::EmulatedDevice>(
        kvel3emu::loadDeviceFile(KVEL3_SOURCE_DIR "/tools/emulator/devices/system.dev"));
    ASSERT_TRUE(own->device.ensureConnected());
    ASSERT_TRUE(own->device.logger.start(base.path(), 10, 100000, selections));
    const path folder = onlyFolder();
    // Its owner disconnects first (which only asks the recording to stop), then the
    // device waits for the thread before anything of it goes.
    own.reset();
    // How many samples were taken before the stop depends on the scheduler; what matters is
    // that the summary was written and counts the rows on disk.
    const std::string summary = readFile(folder / "summary.xml");
    std::smatch counted;
    ASSERT_TRUE(std::regex_search(summary, counted, std::regex("<summary interval=\"10\" samples=\"([0-9]+)\"")))
        << summary;
    const std::string rows = readFile(folder / "0.log");
    std::size_t onDisk = 0;
    for (std::size_t at = rows.find("<row "); at != std::string::npos; at = rows.find("<row ", at + 1))
        ++onDisk;
    EXPECT_EQ(std::stoul(counted[1]), onDisk);
}

} // namespace
