#include "OutputFile.h"

#include "ExportTexts.h"
#include "SignalCleanup.h"
#include "Texts.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Leaves room for the suffix within the 255 bytes a file name may have.
constexpr std::size_t keptNameLength = 200;
// Links followed in a row before the name counts as a loop, as the system counts them.
constexpr int mostLinks = 40;
// The permission bits of a mode, with set-user-id, set-group-id and sticky.
constexpr mode_t modeBits = 07777;

// The folder part of a path with its last "/", or "" for a name in the current folder.
std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string temporaryName(const std::string& target, int attempt)
{
    static std::atomic<unsigned> counter{0};
    const std::string folder = folderOf(target);
    const std::string name = target.substr(folder.size()).substr(0, keptNameLength);
    return folder + "." + name + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
           std::to_string(attempt);
}

[[noreturn]] void openFailed(const std::string& shownName, int error)
{
    throw texts::unableToOpenOutputFile(shownName, std::strerror(error));
}

// The file that writing to `name` writes: the name itself, or where its symbolic links lead,
// a relative link read from the link's folder.
std::string followLinks(const std::string& name)
{
    std::string path = name;
    for (int links = 0;; ++links) {
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            return path;
        if (links == mostLinks)
            openFailed(name, ELOOP);
        char buffer[PATH_MAX];
        const ssize_t length = ::readlink(path.c_str(), buffer, sizeof buffer);
        if (length < 0)
            openFailed(name, errno);
        const std::string link(buffer, static_cast<std::size_t>(length));
        path = !link.empty() && link.front() == '/' ? link : folderOf(path) + link;
    }
}

} // namespace

OutputFile::OutputFile(const std::string& targetName) : target(followLinks(targetName))
{
    int error = 0;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = temporaryName(target, attempt);
        // Registered before it exists: a signal that comes as the file is made still finds
        // it. A file of this name that was there already is a leftover of a process with
        // this process's id, which is gone.
        registerUnfinishedOutput(temporary);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            error = errno;
            clearUnfinishedOutput();
            if (error != EEXIST)
                break;
        }
    }
    if (fd < 0)
        openFailed(targetName, error);
}

OutputFile::~OutputFile()
{
    if (fd >= 0)
        ::close(fd);
    if (!committed) {
        ::unlink(temporary.c_str());
        clearUnfinishedOutput();
    }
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
    // The file it replaces decides the mode, as when it is written in place.
    struct stat replaced {};
    if (::stat(target.c_str(), &replaced) == 0 && ::fchmod(fd, replaced.st_mode & modeBits) != 0)
        writeFailed(errno);
    if (::fsync(fd) != 0)
        writeFailed(errno);
    const int closing = ::close(fd);
    fd = -1;
    if (closing != 0)
        writeFailed(errno);
    if (std::rename(temporary.c_str(), target.c_str()) != 0)
        writeFailed(errno);
    committed = true;
    clearUnfinishedOutput();
}

void OutputFile::writeFailed(int error)
{
    throw errUnableToWriteOutputFile + ": " + std::strerror(error);
}
