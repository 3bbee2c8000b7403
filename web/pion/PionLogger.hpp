/*
 * Declares a named logger and its macros. Every logger shares one threshold and one output, held
 * in PionLogger.cpp. A logger carries only its name, so PION_GET_LOGGER makes a fresh one each
 * time and two with the same name behave alike. The macros test the threshold before building the
 * message.
 */
#pragma once

#include <ctime>
#include <iosfwd>
#include <sstream>
#include <string>

namespace pion {

// Named logger writing one line per message: seconds since 1970, level word, logger name,
// message. Lines below the process-wide threshold are dropped; the default threshold is WARN.
class PionLogger {
public:
    // The order matters because enabled compares by value: with the default WARN threshold, INFO
    // (1) is dropped and ERROR (3) passes.
    enum Level { LOG_LEVEL_DEBUG = 0, LOG_LEVEL_INFO, LOG_LEVEL_WARN, LOG_LEVEL_ERROR, LOG_LEVEL_FATAL };

    explicit PionLogger(std::string name) : name_(std::move(name)) {}
    const std::string& getName() const { return name_; }

    static void setThreshold(Level level);
    static Level getThreshold();
    static bool enabled(Level level) { return level >= getThreshold(); }

    // Where the lines go; null restores standard error.
    static void setOutput(std::ostream* out);

    static const char* levelWord(Level level);
    // For example, formatLine(60, LOG_LEVEL_WARN, "web", "x") gives "60 WARN web x" and a line
    // feed; name and message go in unescaped.
    static std::string formatLine(std::time_t when, Level level, const std::string& name, const std::string& message);

    void log(Level level, const std::string& message) const;
    void debug(const std::string& message) const { log(LOG_LEVEL_DEBUG, message); }
    void info(const std::string& message) const { log(LOG_LEVEL_INFO, message); }
    void warn(const std::string& message) const { log(LOG_LEVEL_WARN, message); }
    void error(const std::string& message) const { log(LOG_LEVEL_ERROR, message); }
    void fatal(const std::string& message) const { log(LOG_LEVEL_FATAL, message); }

private:
    std::string name_;
};

} // namespace pion

#define PION_GET_LOGGER(NAME) ::pion::PionLogger(NAME)
// LOG is never evaluated: each of these sets the process-wide threshold, not one logger's.
#define PION_LOG_SETLEVEL_DEBUG(LOG) ::pion::PionLogger::setThreshold(::pion::PionLogger::LOG_LEVEL_DEBUG)
#define PION_LOG_SETLEVEL_INFO(LOG) ::pion::PionLogger::setThreshold(::pion::PionLogger::LOG_LEVEL_INFO)
#define PION_LOG_SETLEVEL_WARN(LOG) ::pion::PionLogger::setThreshold(::pion::PionLogger::LOG_LEVEL_WARN)
#define PION_LOG_SETLEVEL_ERROR(LOG) ::pion::PionLogger::setThreshold(::pion::PionLogger::LOG_LEVEL_ERROR)
#define PION_LOG_SETLEVEL_FATAL(LOG) ::pion::PionLogger::setThreshold(::pion::PionLogger::LOG_LEVEL_FATAL)

// MSG is a stream expression such as "n=" << n, spliced in without parentheses so the chain works.
// It is evaluated only when the level is enabled, so a dropped message costs no formatting. The
// do/while makes the macro one statement, usable after an unbraced if.
#define PION_LOG_AT_(LEVEL, LOG, MSG)                                                                                  \
    do {                                                                                                               \
        if (::pion::PionLogger::enabled(LEVEL)) {                                                                      \
            std::ostringstream pion_log_text_;                                                                         \
            pion_log_text_ << MSG;                                                                                     \
            (LOG).log(LEVEL, pion_log_text_.str());                                                                    \
        }                                                                                                              \
    } while (false)
#define PION_LOG_DEBUG(LOG, MSG) PION_LOG_AT_(::pion::PionLogger::LOG_LEVEL_DEBUG, LOG, MSG)
#define PION_LOG_INFO(LOG, MSG) PION_LOG_AT_(::pion::PionLogger::LOG_LEVEL_INFO, LOG, MSG)
#define PION_LOG_WARN(LOG, MSG) PION_LOG_AT_(::pion::PionLogger::LOG_LEVEL_WARN, LOG, MSG)
#define PION_LOG_ERROR(LOG, MSG) PION_LOG_AT_(::pion::PionLogger::LOG_LEVEL_ERROR, LOG, MSG)
#define PION_LOG_FATAL(LOG, MSG) PION_LOG_AT_(::pion::PionLogger::LOG_LEVEL_FATAL, LOG, MSG)
