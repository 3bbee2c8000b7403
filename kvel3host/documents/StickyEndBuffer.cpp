#include "StickyEndBuffer.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::size_t chunkSize = 64 * 1024;

} // namespace

StickyEndBuffer::StickyEndBuffer() : chunk(new char[chunkSize])
{
    setg(chunk.get(), chunk.get(), chunk.get());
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
    setg(chunk.get(), chunk.get(), chunk.get());
}

StickyEndBuffer::int_type StickyEndBuffer::underflow()
{
    if (gptr() < egptr())
        return traits_type::to_int_type(*gptr());
    if (ended)
        return traits_type::eof();
    ssize_t got;
    do
        got = ::read(descriptor, chunk.get(), chunkSize);
    while (got < 0 && errno == EINTR);
    if (got <= 0) {
        ended = true;
        return traits_type::eof();
    }
    setg(chunk.get(), chunk.get(), chunk.get() + got);
    return traits_type::to_int_type(*gptr());
}
