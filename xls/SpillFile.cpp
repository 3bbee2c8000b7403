/*
 * Gives sheet cells a place on disk: the constructor opens an unnamed temporary file in the
 * output's folder, append gathers bytes in memory and writes them out once 262,144 bytes (1 << 18)
 * are buffered, and copy reads a range back for the final file. size counts buffered bytes too, so
 * positions taken before a write stay valid after it. copy flushes first, so any range already
 * appended can be read. Each failed system call throws Error with the errno text.
 */
#include "SpillFile.h"

#include "Error.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace xls {

namespace {

constexpr std::size_t bufferSize = 1 << 18;

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    // "out.xls" gives ".", "/out.xls" gives "/" and "a/b/out.xls" gives "a/b".
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

[[noreturn]] void fail(const char* what)
{
    throw Error(std::string(what) + ": " + std::strerror(errno));
}

} // namespace

SpillFile::SpillFile(const std::string& besidePath)
{
    const std::string folder = folderOf(besidePath);
    // O_TMPFILE opened on a folder makes a file with no name there, which the system removes when
    // its last descriptor closes.
    fd_ = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd_ < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        // File systems without unnamed files: a named one, removed at once.
        std::string name = folder + "/.xls-spill-XXXXXX";
        fd_ = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd_ >= 0)
            ::unlink(name.c_str());
    }
    if (fd_ < 0)
        fail(("cannot create a temporary file in " + folder).c_str());
    buffer_.reserve(bufferSize);
}

SpillFile::~SpillFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void SpillFile::append(const Bytes& bytes)
{
    buffer_.append(bytes);
    if (buffer_.size() >= bufferSize)
        flush();
}

void SpillFile::flush()
{
    const std::uint8_t* p = buffer_.data();
    std::size_t left = buffer_.size();
    while (left > 0) {
        // Writes at written_ rather than the file position, so flushes never depend on where reads
        // left off; a short write loops for the rest and EINTR retries.
        const ssize_t n = ::pwrite(fd_, p, left, static_cast<off_t>(written_));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail("cannot write the temporary sheet data");
        }
        p += n;
        left -= static_cast<std::size_t>(n);
        written_ += static_cast<std::uint64_t>(n);
    }
    buffer_.clear();
}

void SpillFile::copy(std::uint64_t from, std::uint64_t to,
                     const std::function<void(const std::uint8_t*, std::size_t)>& sink)
{
    // Bytes still in buffer_ are not in the file yet; without this flush a range ending in them
    // would read short.
    flush();
    std::vector<std::uint8_t> chunk(bufferSize);
    while (from < to) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), to - from));
        const ssize_t n = ::pread(fd_, chunk.data(), want, static_cast<off_t>(from));
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            errno = EIO; // the file is shorter than what was written to it
        if (n <= 0)
            fail("cannot read the temporary sheet data back");
        sink(chunk.data(), static_cast<std::size_t>(n));
        from += static_cast<std::uint64_t>(n);
    }
}

} // namespace xls
