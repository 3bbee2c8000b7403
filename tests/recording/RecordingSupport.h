#pragma once

// File reading and waiting for the end of a recording.

#include "recording/Logger.h"

#include <boost/filesystem/operations.hpp>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace recordingtest {

inline std::string readFile(const boost::filesystem::path& file)
{
    std::ifstream in(file.string(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The one entry a recording made in `base`; fails the test when there is not exactly one.
inline boost::filesystem::path onlyFolder(const boost::filesystem::path& base)
{
    boost::filesystem::path found;
    int count = 0;
    for (const auto& entry : boost::filesystem::directory_iterator(base)) {
        found = entry.path();
        ++count;
    }
    EXPECT_EQ(count, 1);
    return found;
}

// Polls until the recording has ended and been reaped; false after a generous time-out.
inline bool waitIdle(Logger& logger)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (logger.isActive()) {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Central European time with its daylight-saving rules, without the zone database.
inline void useCentralEuropeanTime()
{
    ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    ::tzset();
}

const char* const declaration = "<?xml version=\"1.0\"?>";

} // namespace recordingtest
