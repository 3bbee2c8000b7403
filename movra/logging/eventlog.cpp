/*
 * Writes each report as one record, either to syslog or, when a file is configured, as a
 * tab-separated line appended to that file. The four level methods funnel into report, which picks
 * a word and a priority by type and escapes the source and the text.
 */
#include "movra/logging/eventlog.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <syslog.h>
#include <unistd.h>

namespace movra::logging {

namespace {

const int category = 1;
const int eventId = 16;

struct TypeInfo {
    const char* word;
    int priority;
};

// A record is one line, whatever the text holds.
std::string escape(const std::string& text)
{
    static const char digits[] = "0123456789abcdef";
    std::string escaped;
    escaped.reserve(text.size());
    // A line feed becomes the two characters \n and byte 0x1B becomes \x1b in lowercase; backslash
    // itself is doubled so the escapes stay unambiguous.
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '\\': escaped += "\\\\"; break;
        case '\t': escaped += "\\t"; break;
        case '\r': escaped += "\\r"; break;
        case '\n': escaped += "\\n"; break;
        default:
            if (c < 0x20 || c == 0x7F) {
                escaped += "\\x";
                escaped += digits[c >> 4];
                escaped += digits[c & 0x0F];
            } else {
                escaped += ch;
            }
        }
    }
    return escaped;
}

void writeAll(int fd, const std::string& line)
{
    std::size_t done = 0;
    // Partial writes continue from where they stopped and EINTR retries; an error or a zero-byte
    // write silently drops the rest.
    while (done < line.size()) {
        const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += static_cast<std::size_t>(n);
    }
}

} // namespace

eventlog::eventlog(const std::string& sourceName) : source_(sourceName), useSyslog_(true), file_(-1)
{
    const char* file = std::getenv("KVEL3_EVENTLOG_FILE");
    // An unset or empty variable keeps syslog. Once a name is given, syslog is off even if the
    // open fails, which leaves file_ at -1.
    if (file != nullptr && *file != '\0') {
        useSyslog_ = false;
        // O_APPEND makes each write land at the current end of the file, even with other writers.
        file_ = ::open(file, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    }
}

eventlog::~eventlog()
{
    if (file_ >= 0)
        ::close(file_);
}

void eventlog::success(const std::exception& e)
{
    report(Type::success, e);
}

void eventlog::info(const std::exception& e)
{
    report(Type::information, e);
}

void eventlog::warning(const std::exception& e)
{
    report(Type::warning, e);
}

void eventlog::error(const std::exception& e)
{
    report(Type::error, e);
}

void eventlog::report(Type type, const std::exception& e) const noexcept
{
    static const TypeInfo types[] = {
        {"success", LOG_NOTICE},
        {"information", LOG_INFO},
        {"warning", LOG_WARNING},
        {"error", LOG_ERR},
    };
    // The table follows the enum's order, so the enum value indexes it directly.
    const TypeInfo& kind = types[static_cast<int>(type)];
    // The try catches allocation failures from escaping and joining, which keeps report noexcept.
    try {
        const std::string source = escape(source_);
        const std::string text = escape(e.what());
        if (useSyslog_) {
            ::syslog(LOG_DAEMON | kind.priority, "%s (category %d, event %d): %s", source.c_str(), category, eventId,
                     text.c_str());
        } else if (file_ >= 0) {
            writeAll(file_, std::string(kind.word) + '\t' + source + '\t' + std::to_string(category) + '\t' +
                                std::to_string(eventId) + '\t' + text + '\n');
        }
    } catch (...) {
        // A report that cannot be made is lost; the caller is never disturbed.
    }
}

} // namespace movra::logging
