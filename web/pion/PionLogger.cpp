#include "pion/PionLogger.hpp"

#include <atomic>
#include <iostream>
#include <mutex>

namespace pion {

namespace {
std::atomic<int> threshold{PionLogger::LOG_LEVEL_WARN};
std::atomic<std::ostream*> output{nullptr};
std::mutex output_mutex; // one line at a time, never interleaved
} // namespace

void PionLogger::setThreshold(Level level)
{
    threshold = level;
}

PionLogger::Level PionLogger::getThreshold()
{
    return static_cast<Level>(threshold.load());
}

void PionLogger::setOutput(std::ostream* out)
{
    output = out;
}

const char* PionLogger::levelWord(Level level)
{
    switch (level) {
    case LOG_LEVEL_DEBUG: return "DEBUG";
    case LOG_LEVEL_INFO: return "INFO";
    case LOG_LEVEL_WARN: return "WARN";
    case LOG_LEVEL_ERROR: return "ERROR";
    case LOG_LEVEL_FATAL: return "FATAL";
    }
    return "FATAL";
}

std::string PionLogger::formatLine(std::time_t when, Level level, const std::string& name, const std::string& message)
{
    return std::to_string(static_cast<long long>(when)) + ' ' + levelWord(level) + ' ' + name + ' ' + message + '\n';
}

void PionLogger::log(Level level, const std::string& message) const
{
    if (!enabled(level))
        return;
    const std::string line = formatLine(std::time(nullptr), level, name_, message);
    std::lock_guard<std::mutex> lock(output_mutex);
    std::ostream* out = output.load();
    std::ostream& stream = out ? *out : std::cerr;
    stream << line << std::flush;
}

} // namespace pion
