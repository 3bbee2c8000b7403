/*
 * Keeps the process-wide threshold and output of every PionLogger in atomics, so either may be
 * changed from any thread while lines are being written. It also turns a message into one
 * formatted line.
 */
#include "pion/PionLogger.hpp"

#include "movra/logging/trace_line.h"

#include <atomic>
#include <iostream>

namespace pion {

namespace {
std::atomic<int> threshold{PionLogger::LOG_LEVEL_WARN};
std::atomic<std::ostream*> output{nullptr};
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
    // Reached only for a value outside the enumeration, which is then reported as FATAL.
    return "FATAL";
}

std::string PionLogger::formatLine(std::time_t when, Level level, const std::string& name, const std::string& message)
{
    return std::to_string(static_cast<long long>(when)) + ' ' + levelWord(level) + ' ' + name + ' ' + message + '\n';
}

void PionLogger::log(Level level, const std::string& message) const
{
    // Checked again here because debug(), info() and the others call log directly, without the
    // macros' test.
    if (!enabled(level))
        return;
    std::ostream* out = output.load();
    // The line ends in its own line feed; it goes out whole among the server's trace.
    movra::logging::traceLine(out ? *out : std::cerr, formatLine(std::time(nullptr), level, name_, message), "");
}

} // namespace pion
