#pragma once

#include <exception>

namespace movra::logging {

// Passes a message to the event log under the source "Ventaro III" (made on first use) by
// level: 0 success, 1 information, 2 warning, 3 error; any other level writes nothing.
void logEvent(const std::exception& message, int level);

void logSuccess(const std::exception& message);
void logInfo(const std::exception& message);
void logWarning(const std::exception& message);
void logError(const std::exception& message);

} // namespace movra::logging
