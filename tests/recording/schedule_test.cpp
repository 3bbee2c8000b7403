// The recording thread on a fake clock: the absolute schedule, the 30-minute log files of
// the schedule, stopping, restarting and the measurement folder's name.

#include "device/Device.h"
#include "FakeClock.h"
#include "ItemlessDevice.h"
#include "recording/Logger.h"
#include "RecordingSupport.h"
#include "tests/support/ScratchDir.h"

#include "movra/xml/oxmlstream.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>

using namespace recordingtest;
using boost::filesystem::exists;
using boost::filesystem::path;
using boost::posix_time::ptime;
using boost::posix_time::time_from_string;
using ::testing::HasSubstr;

namespace {

::testing::Environment* const adapter = ::testing::AddGlobalTestEnvironment(new devicetest::AdapterEnvironment);

const std::int64_t second = 1000000;
const std::int64_t minute = 60 * second;

class Recording : public ::testing::Test {
protected:
    void SetUp() override { useCentralEuropeanTime(); }

    path onlyFolder() const { return recordingtest::onlyFolder(base.path()); }

    std::string status()
    {
        std::ostringstream text;
        {
            movra::xml::oxmlstream out(text, true);
            recorder->writeStatus(out);
        }
        return text.str();
    }

    ScratchDir base;
    ItemlessDevice line;
    Device& device = line.device;
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(time_from_string("2024-03-05 09:30:12.250"));
    std::unique_ptr<Logger> recorder = std::make_unique<Logger>(&device, clock);
};

// A log file with the single value line of an item id that names nothing, and one row "0"
// for each of the row times.
std::string logFile(const std::vector<std::string>& times, bool closed = true)
{
    std::string text = std::string(declaration) + "<samples>\n<value path=\"\"/>\n";
    for (const std::string& t : times)
        text += "<row dtime=\"" + t + "\">0</row>\n";
    return closed ? text + "</samples>" : text;
}

struct ScheduleCase {
    const char* name;
    int interval;
    int samples;
    std::vector<std::vector<std::string>> files; // row times of 0.log, 1.log, ...
    int done;
};

class Schedule : public Recording, public ::testing::WithParamInterface<ScheduleCase> {};

TEST_P(Schedule, RowsFallIntoTheFilesOfTheirScheduledTimes)
{
    const ScheduleCase& c = GetParam();
    ASSERT_TRUE(recorder->start(base.path(), c.interval, c.samples, {"1"}));
    ASSERT_TRUE(waitIdle(*recorder));

    const path folder = onlyFolder();
    EXPECT_EQ(folder.filename().string(), "20240305T103012");
    for (std::size_t k = 0; k < c.files.size(); ++k)
        EXPECT_EQ(readFile(folder / (std::to_string(k) + ".log")), logFile(c.files[k])) << k << ".log";
    EXPECT_FALSE(exists(folder / (std::to_string(c.files.size()) + ".log")));
    EXPECT_EQ(readFile(folder / "summary.xml"), std::string(declaration) + "\n<summary interval=\"" +
                                                    std::to_string(c.interval) + "\" samples=\"" +
                                                    std::to_string(c.done) + "\"/>\n");

    // Sample i is due at i intervals after the first, on the steady clock; a negative
    // interval counts as 0.
    std::vector<std::int64_t> due;
    for (int i = 1; i <= c.samples; ++i)
        due.push_back(std::int64_t(i) * std::max(c.interval, 0) * 1000);
    EXPECT_EQ(clock->sleeps(), due);
}

INSTANTIATE_TEST_SUITE_P(
    Recording, Schedule,
    ::testing::Values(
        // A due time that jumps over the span 60-90 minutes leaves 2.log with its header only.
        ScheduleCase{"FortyFiveMinutes",
                     2700000,
                     4,
                     {{"0000000.000000"}, {"0002700.000000"}, {}, {"0005400.000000"}, {"0008100.000000"}},
                     4},
        // A sample due exactly at the 30-minute mark opens the next file.
        ScheduleCase{"FifteenMinutes", 900000, 3, {{"0000000.000000", "0000900.000000"}, {"0001800.000000"}}, 3},
        ScheduleCase{"ThirtyMinutes", 1800000, 2, {{"0000000.000000"}, {"0001800.000000"}}, 2},
        ScheduleCase{"IntervalZero", 0, 3, {{"0000000.000000", "0000000.000000", "0000000.000000"}}, 3},
        ScheduleCase{"NegativeInterval", -1000, 2, {{"0000000.000000", "0000000.000000"}}, 2},
        ScheduleCase{"NoSamples", 1000, 0, {}, 0}, ScheduleCase{"NegativeSamples", 1000, -1, {}, 0}),
    [](const ::testing::TestParamInfo<ScheduleCase>& c) { return std::string(c.param.name); });

TEST_F(Recording, StartWritesTheMeasurementAndStructureDocuments)
{
    ASSERT_TRUE(recorder->start(base.path(), 2700000, 0, {}));
    ASSERT_TRUE(waitIdle(*recorder));
    const path folder = onlyFolder();
    EXPECT_EQ(readFile(folder / "measurement.xml"),
              std::string(declaration) +
                  "\n<measurement time=\"2024-03-05T09:30:12.250000Z\" localtime=\"2024-03-05T10:30:12.250000\" "
                  "interval=\"2700000\" samples=\"0\"/>\n");
    EXPECT_EQ(readFile(folder / "structure.xml"),
              std::string(declaration) + "\n<structure>\n  <folder name=\"$DEVICE\"/>\n</structure>\n");
    // A device without a tree gives an empty structure.
    Device bare;
    Logger onBare(&bare, clock);
    ScratchDir elsewhere;
    ASSERT_TRUE(onBare.start(elsewhere.path(), 1000, 0, {}));
    ASSERT_TRUE(waitIdle(onBare));
    EXPECT_EQ(readFile(recordingtest::onlyFolder(elsewhere.path()) / "structure.xml"),
              std::string(declaration) + "\n<structure/>\n");

    // Whole seconds carry no fraction; summer time shows in the local time.
    clock->setWall(time_from_string("2024-07-01 22:00:05"));
    ASSERT_TRUE(recorder->start(base.path(), 10, 1, {}));
    ASSERT_TRUE(waitIdle(*recorder));
    EXPECT_EQ(readFile(base.path() / "20240702T000005" / "measurement.xml"),
              std::string(declaration) +
                  "\n<measurement time=\"2024-07-01T22:00:05Z\" localtime=\"2024-07-02T00:00:05\" "
                  "interval=\"10\" samples=\"1\"/>\n");
}

TEST_F(Recording, ItemsArePathsOrIdsAndUnknownOnesRecordZero)
{
    // The path names no item, so its id is empty; the empty id's path is the first
    // unregistered path looked up, in path order: the serial number's, which the recorder
    // looked for on a device without items.
    ASSERT_TRUE(recorder->start(base.path(), 1000, 1, {"7", ":no:such:path"}));
    ASSERT_TRUE(waitIdle(*recorder));
    EXPECT_EQ(readFile(onlyFolder() / "0.log"),
              std::string(declaration) + "<samples>\n<value path=\"\"/>\n<value path=\":$DEVICE:$SYSTEM:$SERIAL\"/>\n"
                                         "<row dtime=\"0000000.000000\">0 0</row>\n</samples>");
}

TEST_F(Recording, SystemClockJumpsMoveNeitherRowTimesNorTheSchedule)
{
    clock->jumpAfterSleep(1, 3600 * second);  // forward an hour
    clock->jumpAfterSleep(2, -3610 * second); // and back behind the start
    ASSERT_TRUE(recorder->start(base.path(), 1000, 3, {"1"}));
    ASSERT_TRUE(waitIdle(*recorder));
    EXPECT_EQ(clock->sleeps(), (std::vector<std::int64_t>{1 * second, 2 * second, 3 * second}));
    // Row times are steady time since the start; the start keeps its system-clock time.
    const path folder = onlyFolder();
    EXPECT_EQ(readFile(folder / "0.log"), logFile({"0000000.000000", "0000001.000000", "0000002.000000"}));
    EXPECT_THAT(readFile(folder / "measurement.xml"), HasSubstr("time=\"2024-03-05T09:30:12.250000Z\""));
}

TEST_F(Recording, ARowTimeThatDoesNotFitEndsTheRecordingBeforeItsRow)
{
    // The first sleep ends 10,000,000 s late: the second sample's time has no room.
    clock->oversleepAt(1, 10000000 * second);
    ::testing::internal::CaptureStdout();
    ASSERT_TRUE(recorder->start(base.path(), 1000, 5, {"1"}));
    ASSERT_TRUE(waitIdle(*recorder));
    EXPECT_THAT(::testing::internal::GetCapturedStdout(), HasSubstr("row time out of range\n"));
    const path folder = onlyFolder();
    EXPECT_EQ(readFile(folder / "0.log"), logFile({"0000000.000000"}, false));
    EXPECT_THAT(readFile(folder / "summary.xml"), HasSubstr("samples=\"1\""));
}

TEST_F(Recording, StopDuringTheSleepEndsTheRecordingWithoutTheEndTag)
{
    clock->holdAtSleep(2);
    ASSERT_TRUE(recorder->start(base.path(), 1000, 10, {"1"}));
    ASSERT_TRUE(clock->waitUntilHeld());
    EXPECT_EQ(status(), "<loggerStatus active=\"true\" remainingSamples=\"9\" samples=\"10\" msInterval=\"1000\"/>");

    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(recorder->stop());
    ASSERT_TRUE(waitIdle(*recorder));
    EXPECT_THAT(::testing::internal::GetCapturedStdout(), HasSubstr("interrupted by exception\n"));

    const path folder = onlyFolder();
    EXPECT_EQ(readFile(folder / "0.log"), logFile({"0000000.000000", "0000001.000000"}, false));
    EXPECT_THAT(readFile(folder / "summary.xml"), HasSubstr("<summary interval=\"1000\" samples=\"2\"/>"));
    EXPECT_EQ(status(), "<loggerStatus active=\"false\"/>");
    EXPECT_FALSE(recorder->stop());
}

TEST_F(Recording, TheLastIntervalStillCountsItsSample)
{
    clock->holdAtSleep(3);
    ASSERT_TRUE(recorder->start(base.path(), 1000, 3, {"1"}));
    ASSERT_TRUE(clock->waitUntilHeld());
    EXPECT_EQ(status(), "<loggerStatus active=\"true\" remainingSamples=\"1\" samples=\"3\" msInterval=\"1000\"/>");
    clock->release();
    ASSERT_TRUE(waitIdle(*recorder));
    EXPECT_EQ(status(), "<loggerStatus active=\"false\"/>");
    EXPECT_THAT(readFile(onlyFolder() / "summary.xml"), HasSubstr("samples=\"3\""));
}

TEST_F(Recording, StopNeverWaitsForTheDeviceLock)
{
    clock->holdAtSleep(1);
    ASSERT_TRUE(recorder->start(base.path(), 1000, 10, {"1"}));
    ASSERT_TRUE(clock->waitUntilHeld());
    {
        // As the device does when it disconnects: cancel under the device lock while the
        // recorder wants that lock for its next sample.
        boost::recursive_mutex::scoped_lock deviceLock(device.mutex);
        clock->release();
        // Once the first sample counts, the recorder has let go of its own lock and waits
        // for the device.
        const std::string waiting = "remainingSamples=\"9\"";
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (status().find(waiting) == std::string::npos && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::yield();
        EXPECT_TRUE(recorder->cancel());
    }
    // The waiting sample is taken; the stop strikes at the sleep after it.
    ASSERT_TRUE(waitIdle(*recorder));
    const path folder = onlyFolder();
    EXPECT_EQ(readFile(folder / "0.log"), logFile({"0000000.000000", "0000001.000000"}, false));
    EXPECT_THAT(readFile(folder / "summary.xml"), HasSubstr("samples=\"2\""));
}

TEST_F(Recording, ANewStartEndsTheRunningRecordingAndTakesTheNextFreeSecond)
{
    clock->holdAtSleep(1);
    ASSERT_TRUE(recorder->start(base.path(), 1000, 5, {"1"}));
    ASSERT_TRUE(clock->waitUntilHeld());
    // Same second: the first recording's folder is not reused.
    ASSERT_TRUE(recorder->start(base.path(), 1000, 2, {"1"}));
    ASSERT_TRUE(waitIdle(*recorder));

    const path first = base.path() / "20240305T103012";
    const path second = base.path() / "20240305T103013";
    EXPECT_EQ(readFile(first / "0.log"), logFile({"0000000.000000"}, false));
    EXPECT_THAT(readFile(first / "summary.xml"), HasSubstr("samples=\"1\""));
    EXPECT_EQ(readFile(second / "0.log"), logFile({"0000000.000000", "0000001.000000"}));
    EXPECT_THAT(readFile(second / "summary.xml"), HasSubstr("samples=\"2\""));
}

TEST_F(Recording, TheRepeatedHourAtTheEndOfSummerTimeGetsItsOwnFolder)
{
    clock->setWall(time_from_string("2024-10-27 00:30:00")); // 02:30 summer time
    ASSERT_TRUE(recorder->start(base.path(), 1000, 0, {}));
    ASSERT_TRUE(waitIdle(*recorder));
    clock->setWall(time_from_string("2024-10-27 01:30:00")); // 02:30 again, winter time
    ASSERT_TRUE(recorder->start(base.path(), 1000, 0, {}));
    ASSERT_TRUE(waitIdle(*recorder));
    EXPECT_TRUE(exists(base.path() / "20241027T023000" / "measurement.xml"));
    EXPECT_THAT(readFile(base.path() / "20241027T023001" / "measurement.xml"),
                HasSubstr("time=\"2024-10-27T01:30:00Z\" localtime=\"2024-10-27T02:30:00\""));
}

TEST_F(Recording, AFileOfTheSameNameIsPassedOver)
{
    std::ofstream(base.path() / "20240305T103012") << "x";
    ASSERT_TRUE(recorder->start(base.path(), 1000, 0, {}));
    ASSERT_TRUE(waitIdle(*recorder));
    EXPECT_TRUE(exists(base.path() / "20240305T103013" / "summary.xml"));
}

TEST_F(Recording, AMissingBaseFolderFailsTheStartAndLeavesTheRecorderIdle)
{
    EXPECT_THROW(recorder->start(base.path() / "missing", 1000, 3, {"1"}), boost::filesystem::filesystem_error);
    EXPECT_FALSE(recorder->isActive());
    EXPECT_FALSE(exists(base.path() / "missing"));
}

TEST_F(Recording, DestroyingTheRecorderEndsAndJoinsTheRecording)
{
    clock->holdAtSleep(1);
    ASSERT_TRUE(recorder->start(base.path(), 1000, 10, {"1"}));
    ASSERT_TRUE(clock->waitUntilHeld());
    const path folder = onlyFolder();
    recorder.reset();
    EXPECT_THAT(readFile(folder / "summary.xml"), HasSubstr("samples=\"1\""));
}

} // namespace
