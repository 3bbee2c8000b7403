/*
 * Tests of the event log. The fixture points the log at a records file in a fresh scratch folder
 * through an environment variable. Each test writes reports and reads the file back line by line,
 * so whole records are compared. The expected lines carry tab-separated fields: type, source, two
 * fixed numbers, then text. The tests pin the text and exception forms, escaping of control
 * characters, a sink that cannot be opened, and writers on several threads.
 */
#include "movra/logging/eventlog.h"
#include "tests/support/ScratchDir.h"

#include <boost/filesystem.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using movra::logging::eventlog;
using testing::ElementsAre;

namespace {

// Points the event log at a record file in a fresh folder for one test.
class EventLog : public testing::Test {
protected:
    void SetUp() override
    {
        // The variable is set before any eventlog is built in a test body, so every log of the
        // test writes here; TearDown removes it so the next test starts without it.
        records_ = folder_ / "events.log";
        ::setenv("KVEL3_EVENTLOG_FILE", records_.c_str(), 1);
    }

    void TearDown() override { ::unsetenv("KVEL3_EVENTLOG_FILE"); }

    std::vector<std::string> records() const
    {
        std::vector<std::string> lines;
        std::ifstream in(records_);
        // Reading stops at the first failed getline, so a file that was never created reads as no
        // lines rather than an error.
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    ScratchDir folder_;
    std::string records_;
};

TEST_F(EventLog, everyReportIsOneRecordOfItsType)
{
    {
        // The inner scope closes the log before records() reads the file.
        eventlog log("Ventaro III");
        log.warning("disk almost full");
        log.success(std::string("ok"));
        log.info(std::runtime_error("Ventaro III server started"));
        log.error(std::logic_error("bad"));
    }
    EXPECT_THAT(records(),
                ElementsAre("warning\tVentaro III\t1\t16\tdisk almost full", "success\tVentaro III\t1\t16\tok",
                            "information\tVentaro III\t1\t16\tVentaro III server started",
                            "error\tVentaro III\t1\t16\tbad"));
}

TEST_F(EventLog, textAndExceptionFormsMakeTheSameRecord)
{
    eventlog log("Ventaro III");
    log.error("unable to open key: HKLM\\HARDWARE\\DEVICEMAP\\SERIALCOMM");
    log.error(std::runtime_error("unable to open key: HKLM\\HARDWARE\\DEVICEMAP\\SERIALCOMM"));
    const auto lines = records();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], lines[1]);
    // Each backslash of the text comes out as two in the record: the source string has one between
    // HKLM and HARDWARE, and the expected literal holds two.
    EXPECT_EQ(lines[0], "error\tVentaro III\t1\t16\tunable to open key: HKLM\\\\HARDWARE\\\\DEVICEMAP\\\\SERIALCOMM");
}

// A text cannot forge records of its own.
TEST_F(EventLog, controlCharactersStayInsideTheRecord)
{
    eventlog log("Src\tName");
    // The tab in the source name and the newline, tabs, carriage return and 0x01 byte of the text
    // all come out as backslash escapes, so the result is one line with exactly five fields.
    log.info("line1\nerror\tVentaro III\t1\t16\tforged\r\x01");
    EXPECT_THAT(records(),
                ElementsAre("information\tSrc\\tName\t1\t16\tline1\\nerror\\tVentaro III\\t1\\t16\\tforged\\r\\x01"));
}

TEST_F(EventLog, aSinkThatCannotBeOpenedLosesReportsSilently)
{
    // A directory at the records path cannot be opened as a file, so every write fails; the
    // reports must neither throw nor leave anything inside it.
    boost::filesystem::create_directory(records_);
    eventlog log("Ventaro III");
    EXPECT_NO_THROW(log.error("lost"));
    EXPECT_NO_THROW(log.warning(std::runtime_error("lost too")));
    EXPECT_TRUE(boost::filesystem::is_empty(records_));
}

TEST_F(EventLog, recordsFromSeveralThreadsDoNotMix)
{
    eventlog log("Ventaro III");
    const int threads = 4;
    const int perThread = 200;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&log, t] {
            for (int i = 0; i < perThread; ++i)
                log.info("thread " + std::to_string(t) + " record " + std::to_string(i));
        });
    for (std::thread& worker : workers)
        worker.join();
    const auto lines = records();
    // Exactly 4 × 200 = 800 lines, each matching the full pattern, shows that no two records were
    // interleaved or split across lines.
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(threads * perThread));
    for (const std::string& line : lines)
        EXPECT_THAT(line, testing::MatchesRegex("information\tVentaro III\t1\t16\tthread [0-3] record [0-9]+"));
}

} // namespace
