#pragma once

#include "movra/logging/logger.h"

#include <string>

namespace movra::logging {

// The system log as a logger: every report is one record under the event source given at
// construction, with category 1 and event identifier 16. Records go to syslog (facility
// daemon; success as notice, information as info, warning as warning, error as err), or,
// when $KVEL3_EVENTLOG_FILE names a file at construction, are appended to that file, one line
// each: type word ("success", "information", "warning", "error"), source, category, event id
// and text, separated by tabs, with backslash, tab, CR, LF and other control bytes of the
// source and text escaped ("\\", "\t", "\r", "\n", "\xHH").
//
// Reports nothing and throws nothing: when the file cannot be opened, reports are lost.
// No lock: each record is written by one call, so reports from several threads do not mix.
class eventlog : public logger {
public:
    explicit eventlog(const std::string& sourceName);
    ~eventlog() override;
    eventlog(const eventlog&) = delete;
    eventlog& operator=(const eventlog&) = delete;

    using logger::error;
    using logger::info;
    using logger::success;
    using logger::warning;

    void success(const std::exception& e) override;
    void info(const std::exception& e) override;
    void warning(const std::exception& e) override;
    void error(const std::exception& e) override;

private:
    enum class Type { success, information, warning, error };
    void report(Type type, const std::exception& e) const noexcept;

    std::string source_;
    bool useSyslog_;
    int file_; // the record file, -1 when there is none
};

} // namespace movra::logging
