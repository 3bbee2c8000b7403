// How a recording of the emulated device ends: whatever ends it, its summary counts the rows
// its log files hold, every row holds values that the device has just reported, and a
// recording that its device left says so in the event log.

#include "EventLogFile.h"
#include "FakeClock.h"
#include "RecordingSupport.h"
#include "tests/support/EmulatedDevice.h"
#include "tests/support/ScratchDir.h"
#include "tools/emulator/DeviceDescription.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <regex>

using namespace recordingtest;
using boost::filesystem::path;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

[[maybe_unused]] const auto* const eventLogFile = ::testing::AddGlobalTestEnvironment(new EventLogFile);
[[maybe_unused]] const auto* const adapter = ::testing::AddGlobalTestEnvironment(new devicetest::AdapterEnvironment);

const std::int64_t second = 1000000;

// Items 1, 3 and 4 of system.dev: the serial number, the uptime and an array of 4.
const std::vector<std::string> items = {"1", "3", "4"};
const std::string header = std::string(declaration) + "<samples>\n"
                                                      "<value path=\":$DEVICE:$SYSTEM:$SERIAL\"/>\n"
                                                      "<value path=\":$DEVICE:$SYSTEM:UPTIME\"/>\n"
                                                      "<value path=\":$DEVICE:MEASURE:VOLTAGE\"/>\n";

std::string row(const std::string& dtime)
{
    return "<row dtime=\"" + dtime + "\">SN-000123 3600 1.5 2.5 3.5 4.5</row>\n";
}

int summarySamples(const path& folder)
{
    const std::string summary = readFile(folder / "summary.xml");
    std::smatch m;
    if (!std::regex_search(summary, m, std::regex("samples=\"([0-9]+)\"")))
        return -1;
    return std::stoi(m[1]);
}

// "Recorder: ..." as the event log holds it for a recording that its device left.
std::string deviceLeftRecord(const std::string& port, const path& folder, int rows)
{
    return "error\tVentaro III\t1\t16\tRecorder: the device on " + port + " was disconnected, the recording in " +
           folder.string() + " ends after " + std::to_string(rows) + " rows";
}

class EmulatedEnding : public ::testing::Test {
protected:
    EmulatedEnding() : line(kvel3emu::loadDeviceFile(KVEL3_SOURCE_DIR "/tools/emulator/devices/system.dev"))
    {
        EXPECT_TRUE(line.device.ensureConnected());
    }

    ScratchDir base;
    devicetest::EmulatedDevice line;
    std::shared_ptr<FakeClock> clock =
        std::make_shared<FakeClock>(boost::posix_time::time_from_string("2024-03-05 09:30:12"));
    std::unique_ptr<Logger> recorder = std::make_unique<Logger>(&line.device, clock);
};

// What ends the recording while it sits in its second sleep, after two rows.
enum class End { countReached, stop, recorderDestroyed, unplugged, lostToAnotherRequest, rowTimeOutOfRange };

struct EndingCase {
    const char* name;
    End end;
    int rows;
    bool closed;     // the log file has its end tag
    bool deviceLeft; // the event log says that the device left the recording
};

class Ending : public EmulatedEnding, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(Ending, TheSummaryCountsTheRowsAndEveryRowHoldsTheDevicesValues)
{
    const EndingCase& c = GetParam();
    const int samples = c.end == End::countReached ? 3 : 10;
    clock->holdAtSleep(2);
    if (c.end == End::rowTimeOutOfRange)
        clock->oversleepAt(2, 10000000 * second);
    ::testing::internal::CaptureStdout();
    ASSERT_TRUE(recorder->start(base.path(), 100, samples, items));
    ASSERT_TRUE(clock->waitUntilHeld());
    const path folder = onlyFolder(base.path());

    switch (c.end) {
    case End::stop: recorder->stop(); break;
    case End::recorderDestroyed: recorder.reset(); break; // as the server's shutdown does
    case End::unplugged: line.emulator.hangUp(); break;
    case End::lostToAnotherRequest:
        line.emulator.hangUp();
        EXPECT_FALSE(line.device.ping(4)); // the link fails here, before the next sample
        EXPECT_FALSE(line.device.isConnected());
        break;
    default: break;
    }
    clock->release();
    if (recorder) {
        ASSERT_TRUE(waitIdle(*recorder));
    }
    const std::string trace = ::testing::internal::GetCapturedStdout();

    std::string rows = row("0000000.000000") + row("0000000.100000");
    if (c.rows == 3)
        rows += row("0000000.200000");
    EXPECT_EQ(readFile(folder / "0.log"), header + rows + (c.closed ? "</samples>" : ""));
    EXPECT_EQ(summarySamples(folder), c.rows);
    const std::string record = deviceLeftRecord(line.emulator.slavePath(), folder, c.rows);
    EXPECT_EQ(countOf(EventLogFile::records(), record), c.deviceLeft ? 1 : 0);
    EXPECT_EQ(countOf(trace, record.substr(record.find("Recorder:")) + "\n"), c.deviceLeft ? 1 : 0) << trace;
}

INSTANTIATE_TEST_SUITE_P(Recording, Ending,
                         ::testing::Values(EndingCase{"CountReached", End::countReached, 3, true, false},
                                           EndingCase{"Stopped", End::stop, 2, false, false},
                                           EndingCase{"RecorderDestroyed", End::recorderDestroyed, 2, false, false},
                                           // The next sample's read finds the line gone.
                                           EndingCase{"Unplugged", End::unplugged, 2, true, true},
                                           // The next sample finds the device disconnected.
                                           EndingCase{"LostToAnotherRequest", End::lostToAnotherRequest, 2, true, true},
                                           EndingCase{"RowTimeOutOfRange", End::rowTimeOutOfRange, 2, false, false}),
                         [](const ::testing::TestParamInfo<EndingCase>& c) { return std::string(c.param.name); });

TEST_F(EmulatedEnding, ASampleTheDeviceDoesNotAnswerWritesNoRowAndTheRecordingGoesOn)
{
    clock->holdAtSleep(2);
    ASSERT_TRUE(recorder->start(base.path(), 100, 4, items));
    ASSERT_TRUE(clock->waitUntilHeld());
    // Every attempt of the third sample's read goes unanswered.
    line.emulator.inject(kvel3emu::Fault::silence, 4);
    clock->release();
    ASSERT_TRUE(waitIdle(*recorder));

    const path folder = onlyFolder(base.path());
    EXPECT_EQ(readFile(folder / "0.log"),
              header + row("0000000.000000") + row("0000000.100000") + row("0000000.300000") + "</samples>");
    EXPECT_EQ(summarySamples(folder), 3);
    EXPECT_THAT(EventLogFile::records(), Not(HasSubstr(folder.string())));
}

TEST_F(EmulatedEnding, ADisconnectWhileTheRecorderSleepsEndsItAsTheDevicesLeaving)
{
    // The device's own recorder, which its disconnect cancels, on the real clocks.
    Logger& own = line.device.logger;
    ASSERT_TRUE(own.start(base.path(), 20, 100000, items));
    const path folder = onlyFolder(base.path());
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (countOf(readFile(folder / "0.log"), "<row ") < 2 && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));

    ::testing::internal::CaptureStdout();
    line.emulator.hangUp();
    // Whichever notices the lost line first, this exchange or the recorder's next read, the
    // recording ends as one its device left.
    line.device.ping(4);
    ASSERT_TRUE(waitIdle(own));
    ::testing::internal::GetCapturedStdout();

    const std::string log = readFile(folder / "0.log");
    const int rows = countOf(log, "<row ");
    EXPECT_GE(rows, 2);
    EXPECT_EQ(countOf(log, "\">SN-000123 3600 1.5 2.5 3.5 4.5</row>\n"), rows) << log;
    EXPECT_EQ(summarySamples(folder), rows);
    EXPECT_EQ(countOf(EventLogFile::records(), deviceLeftRecord(line.emulator.slavePath(), folder, rows)), 1);
}

TEST_F(EmulatedEnding, AStopBeforeTheDisconnectIsNoLeavingOfTheDevice)
{
    // As the measurement service does when the server shuts down.
    Logger& own = line.device.logger;
    ASSERT_TRUE(own.start(base.path(), 20, 100000, items));
    const path folder = onlyFolder(base.path());
    ::testing::internal::CaptureStdout();
    {
        boost::recursive_mutex::scoped_lock deviceLock(line.device.mutex);
        own.stop();
        line.device.disconnect();
    }
    ASSERT_TRUE(waitIdle(own));
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(summarySamples(folder), countOf(readFile(folder / "0.log"), "<row "));
    EXPECT_THAT(EventLogFile::records(), Not(HasSubstr(folder.string())));
}

} // namespace
