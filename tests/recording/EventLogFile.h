#pragma once

// The event log of a test program goes to a file of its own, which the tests read back.

#include "RecordingSupport.h"
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>

namespace recordingtest {

class EventLogFile : public ::testing::Environment {
public:
    void SetUp() override
    {
        ::setenv("KVEL3_EVENTLOG_FILE", (folder().path() / "events.log").c_str(), 1);
        // As the server does: a write across the file-size limit fails instead of ending the
        // process.
        std::signal(SIGXFSZ, SIG_IGN);
    }
    static std::string records() { return readFile(folder().path() / "events.log"); }

private:
    static ScratchDir& folder()
    {
        static ScratchDir scratch;
        return scratch;
    }
};

inline int countOf(const std::string& haystack, const std::string& needle)
{
    int count = 0;
    for (std::size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1))
        ++count;
    return count;
}

} // namespace recordingtest
