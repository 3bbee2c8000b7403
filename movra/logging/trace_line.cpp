#include "movra/logging/trace_line.h"

#include <mutex>
#include <string>

namespace movra::logging {

namespace {

// Held from the write to the flush, so that neither a stream's own buffer nor two streams on
// one file can mix the lines of two threads.
std::mutex& traceLock()
{
    static std::mutex lock;
    return lock;
}

} // namespace

void traceLine(std::ostream& out, std::string_view text, std::string_view end)
{
    std::string whole;
    whole.reserve(text.size() + end.size());
    whole.append(text).append(end);
    const std::lock_guard<std::mutex> locked(traceLock());
    out.write(whole.data(), static_cast<std::streamsize>(whole.size()));
    out.flush();
}

} // namespace movra::logging
