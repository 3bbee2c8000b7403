// A recording of the server binary that runs into a file-size limit, which fails its writes
// as a full disk does (EFBIG in place of ENOSPC; the server ignores SIGXFSZ): the server keeps
// serving, the log file keeps only whole rows, the failure is reported once on the trace and
// in the event log, and the summary counts the rows on disk.
#include "MeasureServer.h"
#include "RecorderWait.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/ServerProcess.h"

#include <boost/filesystem/operations.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <regex>

#include <sys/resource.h>

namespace fs = boost::filesystem;
using ::testing::EndsWith;
using ::testing::HasSubstr;

namespace {

// Lowers this process's file-size limit while it lives, so that a server started meanwhile
// inherits it.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit lowered = saved_;
        lowered.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &saved_); }

private:
    rlimit saved_{};
};

TEST(FileSizeLimit, ARecordingLosesWholeRowsAndTheServerGoesOn)
{
    // The limit holds for every file of the server, its trace files too; long rows make the
    // log file the first to reach it.
    const rlim_t limit = 64 * 1024;
    std::unique_ptr<MeasureServer> machine;
    {
        FileSizeLimit lowered(limit);
        machine = std::make_unique<MeasureServer>(std::vector<std::string>{"--device", systemDeviceFile()});
    }
    HttpClient client = machine->client();
    std::string start = "/dev/logger.xml?action=start&interval=5&samples=200";
    for (int copy = 0; copy < 40; ++copy)
        for (int id = 1; id <= 12; ++id)
            start += "&" + std::to_string(id);
    const std::string started = client.get(start).body;
    std::smatch name;
    ASSERT_TRUE(std::regex_search(started, name, std::regex("<logfiles name=\"([0-9]{8}T[0-9]{6})\"")));

    const std::string listing = waitUntilIdle(client);

    const fs::path folder = machine->sandbox.root() / "logfiles" / name[1].str();
    std::string log = readBytes((folder / "0.log").string());
    // The end tag may still have found room after the last whole row.
    if (log.size() >= 10 && log.compare(log.size() - 10, 10, "</samples>") == 0)
        log.resize(log.size() - 10);
    EXPECT_THAT(log, EndsWith("</row>\n"));
    const int rows = countOf(log, "<row ");
    EXPECT_EQ(countOf(log, "</row>\n"), rows);
    EXPECT_GT(rows, 0);
    EXPECT_LT(rows, 200);
    EXPECT_THAT(listing, HasSubstr("<summary interval=\"5\" samples=\"" + std::to_string(rows) + "\""));

    const std::string failure = "Recorder: cannot write " + (folder / "0.log").string() + " (File too large)";
    EXPECT_EQ(countOf(machine->server->standardOutput(), failure), 1);
    int reported = 0;
    for (const std::string& record : machine->sandbox.events())
        reported += record.find("error\tVentaro III\t1\t16\t" + failure) == 0;
    EXPECT_EQ(reported, 1);
}

} // namespace
