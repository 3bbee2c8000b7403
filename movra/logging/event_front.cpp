/*
 * Routes a message to one process-wide eventlog, chosen by level number, with four named wrappers
 * that fix the level.
 */
#include "movra/logging/event_front.h"

#include "movra/logging/eventlog.h"

namespace movra::logging {

namespace {

eventlog& eventLog()
{
    // A function-local static is built once, on the first call, even when several threads make
    // that first call together, and lives until exit.
    static eventlog log("Ventaro III");
    return log;
}

} // namespace

void logEvent(const std::exception& message, int level)
{
    eventlog& log = eventLog();
    switch (level) {
    case 0: log.success(message); break;
    case 1: log.info(message); break;
    case 2: log.warning(message); break;
    case 3: log.error(message); break;
    default: break;
    }
}

void logSuccess(const std::exception& message)
{
    logEvent(message, 0);
}

void logInfo(const std::exception& message)
{
    logEvent(message, 1);
}

void logWarning(const std::exception& message)
{
    logEvent(message, 2);
}

void logError(const std::exception& message)
{
    logEvent(message, 3);
}

} // namespace movra::logging
