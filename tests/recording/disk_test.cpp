// Writes of a recording that fail: a file-size limit fails them as a full disk does (EFBIG in
// place of ENOSPC), and a file that cannot be created at all. No torn row, one report an
// episode, writing resumes when space returns, the summary counts the rows on disk, and a
// start that cannot write its first documents is refused.

#include "device/Device.h"
#include "EventLogFile.h"
#include "FakeClock.h"
#include "ItemlessDevice.h"
#include "recording/Logger.h"
#include "RecordingSupport.h"
#include "tests/support/MeasurementBodies.h"
#include "tests/support/ScratchDir.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include <sys/resource.h>

using namespace recordingtest;
using boost::filesystem::path;
using ::testing::HasSubstr;

namespace {

[[maybe_unused]] const auto* const eventLogFile = ::testing::AddGlobalTestEnvironment(new EventLogFile);
[[maybe_unused]] const auto* const adapter = ::testing::AddGlobalTestEnvironment(new devicetest::AdapterEnvironment);

// Lowers the file-size limit of this process while it lives.
class FileSizeLimit {
public:
    FileSizeLimit() { ::getrlimit(RLIMIT_FSIZE, &saved_); }
    ~FileSizeLimit() { lift(); }
    void set(rlim_t bytes)
    {
        rlimit lowered = saved_;
        lowered.rlim_cur = bytes;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &lowered), 0);
    }
    void lift() { ::setrlimit(RLIMIT_FSIZE, &saved_); }

private:
    rlimit saved_{};
};

class FailedWrites : public ::testing::Test {
protected:
    ScratchDir base;
    ItemlessDevice line;
    Device& device = line.device;
    std::shared_ptr<FakeClock> clock =
        std::make_shared<FakeClock>(boost::posix_time::time_from_string("2024-03-05 09:30:12"));
    std::unique_ptr<Logger> recorder = std::make_unique<Logger>(&device, clock);
};

// Many recorded items make the log file far longer than what this program writes elsewhere
// (captured output, the event log), so that a limit just above it strikes the log file alone.
const std::vector<std::string> manyItems(400, "1");

std::string header()
{
    std::string text = std::string(declaration) + "<samples>\n";
    for (std::size_t i = 0; i < manyItems.size(); ++i)
        text += "<value path=\"\"/>\n";
    return text;
}

std::string row(int second)
{
    std::string values = "0";
    for (std::size_t i = 1; i < manyItems.size(); ++i)
        values += " 0";
    char dtime[16];
    std::snprintf(dtime, sizeof dtime, "%07d.000000", second);
    return "<row dtime=\"" + std::string(dtime) + "\">" + values + "</row>\n";
}

TEST_F(FailedWrites, RowsThatDoNotFitAreDroppedWholeReportedOnceAndWritingResumes)
{
    FileSizeLimit limit;
    clock->holdAtSleep(1);
    ::testing::internal::CaptureStdout();
    ASSERT_TRUE(recorder->start(base.path(), 1000, 6, manyItems));
    ASSERT_TRUE(clock->waitUntilHeld());
    const path log = onlyFolder(base.path()) / "0.log";
    ASSERT_EQ(readFile(log), header() + row(0));

    // The second row fits; the third is cut off part-way, the fourth finds no room at all.
    limit.set(header().size() + 2 * row(0).size() + row(0).size() / 2);
    clock->holdAtSleep(4);
    clock->release();
    ASSERT_TRUE(clock->waitUntilHeld());
    EXPECT_EQ(readFile(log), header() + row(0) + row(1));

    limit.lift();
    clock->release();
    ASSERT_TRUE(waitIdle(*recorder));
    const std::string trace = ::testing::internal::GetCapturedStdout();

    EXPECT_EQ(readFile(log), header() + row(0) + row(1) + row(4) + row(5) + "</samples>");
    EXPECT_EQ(downloadedBody(log.parent_path()), generalBody(log.parent_path()));
    EXPECT_THAT(readFile(log.parent_path() / "summary.xml"), HasSubstr("samples=\"4\""));
    const std::string failed = "Recorder: cannot write " + log.string() + " (File too large)";
    const std::string resumed = "Recorder: writing " + log.string() + " again, rows lost: 2";
    EXPECT_EQ(countOf(trace, failed), 1) << trace;
    EXPECT_EQ(countOf(trace, resumed), 1) << trace;
    const std::string events = EventLogFile::records();
    EXPECT_EQ(countOf(events, "error\tVentaro III\t1\t16\t" + failed), 1) << events;
    EXPECT_EQ(countOf(events, "information\tVentaro III\t1\t16\t" + resumed), 1) << events;
}

TEST_F(FailedWrites, ALogFileThatCannotBeCreatedLosesItsRowsAndTheNextFileTakesThemAgain)
{
    clock->holdAtSleep(1);
    ::testing::internal::CaptureStdout();
    ASSERT_TRUE(recorder->start(base.path(), 1800000, 3, {"1"}));
    ASSERT_TRUE(clock->waitUntilHeld());
    const path folder = onlyFolder(base.path());
    boost::filesystem::create_directory(folder / "1.log");
    clock->release();
    ASSERT_TRUE(waitIdle(*recorder));
    const std::string trace = ::testing::internal::GetCapturedStdout();

    const std::string head = std::string(declaration) + "<samples>\n<value path=\"\"/>\n";
    EXPECT_EQ(readFile(folder / "0.log"), head + "<row dtime=\"0000000.000000\">0</row>\n</samples>");
    EXPECT_EQ(readFile(folder / "2.log"), head + "<row dtime=\"0003600.000000\">0</row>\n</samples>");
    EXPECT_THAT(readFile(folder / "summary.xml"), HasSubstr("samples=\"2\""));
    EXPECT_EQ(downloadedBody(folder), generalBody(folder));
    EXPECT_EQ(countOf(trace, "Recorder: cannot write " + (folder / "1.log").string() + " (Is a directory)"), 1)
        << trace;
    EXPECT_THAT(trace, HasSubstr("Recorder: writing " + (folder / "2.log").string() + " again, rows lost: 1"));
}

TEST_F(FailedWrites, AStartThatCannotWriteItsFirstDocumentsIsRefusedAndLeavesNoFolder)
{
    FileSizeLimit limit;
    limit.set(16);
    try {
        recorder->start(base.path(), 1000, 3, {"1"});
        ADD_FAILURE() << "the start was not refused";
    } catch (const std::runtime_error& e) {
        EXPECT_THAT(e.what(), HasSubstr("measurement.xml cannot be written (File too large)"));
    }
    limit.lift();
    EXPECT_FALSE(recorder->isActive());
    EXPECT_TRUE(boost::filesystem::is_empty(base.path()));

    // Once there is room again, recordings start as ever.
    ASSERT_TRUE(recorder->start(base.path(), 1000, 1, {"1"}));
    ASSERT_TRUE(waitIdle(*recorder));
    EXPECT_THAT(readFile(onlyFolder(base.path()) / "summary.xml"), HasSubstr("samples=\"1\""));
}

} // namespace
