#include "StickyEndBuffer.h"

namespace {

constexpr std::streamsize chunkSize = 64 * 1024;

} // namespace

StickyEndBuffer::StickyEndBuffer(const boost::filesystem::path& path) : chunk(new char[chunkSize])
{
    if (!file.open(path.string(), std::ios::in | std::ios::binary))
        ended = true;
    setg(chunk.get(), chunk.get(), chunk.get());
}

StickyEndBuffer::int_type StickyEndBuffer::underflow()
{
    if (gptr() < egptr())
        return traits_type::to_int_type(*gptr());
    if (ended)
        return traits_type::eof();
    const std::streamsize got = file.sgetn(chunk.get(), chunkSize);
    if (got <= 0) {
        ended = true;
        return traits_type::eof();
    }
    setg(chunk.get(), chunk.get(), chunk.get() + got);
    return traits_type::to_int_type(*gptr());
}
