#include "movra/logging/trace_line.h"

#include <cstdint>
#include <mutex>
#include <string>

namespace movra::logging {

namespace {

// A lock for each stream, so that neither a stream's own buffer nor its flush can mix the
// lines of two threads; a stream held up by its reader (standard output into a full pipe)
// holds up no other. Streams share the few locks by their address. Standard error and the
// log stream, both on stderr, are kept apart by the C library's lock of that file, which each
// single write takes.
std::mutex& lockOf(const std::ostream& out)
{
    constexpr std::size_t locks = 31; // a prime, so that neighbouring streams take different ones
    static std::mutex byStream[locks];
    return byStream[reinterpret_cast<std::uintptr_t>(&out) % locks];
}

} // namespace

void traceLine(std::ostream& out, std::string_view text, std::string_view end)
{
    std::string whole;
    whole.reserve(text.size() + end.size());
    whole.append(text).append(end);
    const std::lock_guard<std::mutex> locked(lockOf(out));
    out.write(whole.data(), static_cast<std::streamsize>(whole.size()));
    out.flush();
}

} // namespace movra::logging
