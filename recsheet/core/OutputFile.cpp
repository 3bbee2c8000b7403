#include "OutputFile.h"

#include "ExportTexts.h"
#include "Texts.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Leaves room for the suffix within the 255 bytes a file name may have.
constexpr std::size_t keptNameLength = 200;

std::string temporaryName(const std::string& target, int attempt)
{
    static std::atomic<unsigned> counter{0};
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = (slash == std::string::npos ? target : target.substr(slash + 1)).substr(0, keptNameLength);
    return folder + "." + name + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
           std::to_string(attempt);
}

} // namespace

OutputFile::OutputFile(std::string targetName) : target(std::move(targetName))
{
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = temporaryName(target, attempt);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        throw errUnableToOpenOutputFile;
}

OutputFile::~OutputFile()
{
    if (fd >= 0)
        ::close(fd);
    if (!committed)
        ::unlink(temporary.c_str());
}

void OutputFile::write(const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            writeFailed(errno);
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

void OutputFile::commit()
{
    if (::fsync(fd) != 0)
        writeFailed(errno);
    const int closing = ::close(fd);
    fd = -1;
    if (closing != 0)
        writeFailed(errno);
    if (std::rename(temporary.c_str(), target.c_str()) != 0)
        writeFailed(errno);
    committed = true;
}

void OutputFile::writeFailed(int error)
{
    throw errUnableToWriteOutputFile + ": " + std::strerror(error);
}
