#include "StickyEndBuffer.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

StickyEndBuffer::StickyEndBuffer() : storage(new char[putBackRoom + chunkSize]), chunk(storage.get() + putBackRoom)
{
    setg(chunk, chunk, chunk);
}

StickyEndBuffer::StickyEndBuffer(const boost::filesystem::path& file) : StickyEndBuffer()
{
    open(file);
}

StickyEndBuffer::~StickyEndBuffer()
{
    close();
}

bool StickyEndBuffer::open(const boost::filesystem::path& file)
{
    close();
    readErrorNumber = 0;
    descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ended = descriptor < 0;
    return !ended;
}

void StickyEndBuffer::close()
{
    if (descriptor >= 0)
        ::close(descriptor);
    descriptor = -1;
    ended = true;
    setg(chunk, chunk, chunk);
}

bool StickyEndBuffer::fill(char* at)
{
    if (ended)
        return false;
    ssize_t got;
    do
        got = ::read(descriptor, at, chunkSize - static_cast<std::size_t>(at - chunk));
    while (got < 0 && errno == EINTR);
    if (got <= 0) {
        ended = true;
        // A folder in the place of a file reads as an empty file, as it always has.
        readErrorNumber = got < 0 && errno != EISDIR ? errno : 0;
        return false;
    }
    setg(chunk, chunk, at + got);
    return true;
}

StickyEndBuffer::int_type StickyEndBuffer::underflow()
{
    if (gptr() < egptr())
        return traits_type::to_int_type(*gptr());
    setg(chunk, chunk, chunk);
    if (!fill(chunk))
        return traits_type::eof();
    return traits_type::to_int_type(*gptr());
}

bool StickyEndBuffer::readMore()
{
    const std::size_t kept = static_cast<std::size_t>(egptr() - gptr());
    if (kept >= chunkSize)
        return false;
    // What was put back lies in front of the chunk; the unread bytes move there as a whole.
    std::memmove(chunk, gptr(), kept);
    setg(chunk, chunk, chunk + kept);
    return fill(chunk + kept);
}

void StickyEndBuffer::putBack(std::string_view bytes)
{
    // The unread bytes begin at the chunk or behind it, so the room in front of them holds
    // `putBackRoom` bytes at least.
    char* const from = gptr() - bytes.size();
    std::memcpy(from, bytes.data(), bytes.size());
    setg(storage.get(), from, egptr());
}
