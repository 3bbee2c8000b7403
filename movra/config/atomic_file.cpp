#include "movra/config/atomic_file.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace movra::config {

namespace {

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return fd_; }
    // Closes now so that a failing close (a late write error) is seen.
    bool close()
    {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

// The file that a write to path really changes: the target of a symbolic link.
std::string resolveTarget(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return path;
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr)
        return path;
    std::string target(real);
    std::free(real);
    return target;
}

std::error_code lastError()
{
    return {errno, std::generic_category()};
}

bool writeAll(int fd, const std::string& bytes)
{
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

// Where the temporary files of saves to target lie, and how their names begin: a dot, the
// file name (shortened, to leave room for the suffix within the file-name limit) and ".tmp".
// The process id, "-" and a counter follow.
struct TemporaryNames {
    explicit TemporaryNames(const std::string& target)
    {
        const std::size_t slash = target.rfind('/');
        folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
        prefix = "." + (slash == std::string::npos ? target : target.substr(slash + 1)).substr(0, 200) + ".tmp";
    }

    std::string folder;
    std::string prefix;
};

// Opens a new temporary file next to target. The mode 0666 lets the umask decide, as for any
// newly created file.
int createTemporary(const std::string& target, std::string& name)
{
    static std::atomic<unsigned> counter{0};
    const TemporaryNames names(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = names.folder + names.prefix + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// The process id in a name made by createTemporary, or 0 when the name is none of them.
pid_t writerOf(const std::string& name, const std::string& prefix)
{
    if (name.compare(0, prefix.size(), prefix) != 0)
        return 0;
    const char* const end = name.c_str() + name.size();
    pid_t pid = 0;
    unsigned counter = 0;
    const std::from_chars_result pidRead = std::from_chars(name.c_str() + prefix.size(), end, pid);
    if (pidRead.ec != std::errc() || pidRead.ptr == end || *pidRead.ptr != '-')
        return 0;
    const std::from_chars_result counterRead = std::from_chars(pidRead.ptr + 1, end, counter);
    return counterRead.ec == std::errc() && counterRead.ptr == end && pid > 0 ? pid : 0;
}

bool processHasEnded(pid_t pid)
{
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

void syncFolderOf(const std::string& target)
{
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

std::error_code replaceFileAtomically(const std::string& path, const std::string& bytes)
{
    if (path.empty())
        return std::make_error_code(std::errc::no_such_file_or_directory);
    const std::string target = resolveTarget(path);
    struct stat old {};
    const bool replaces = ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    // Its owner made it read-only: the rename would replace it all the same (and a
    // privileged process could even write it), so the mode alone decides.
    if (replaces && (old.st_mode & S_IWUSR) == 0)
        return std::make_error_code(std::errc::permission_denied);
    std::string temporary;
    Descriptor file(createTemporary(target, temporary));
    if (file.get() < 0)
        return lastError();

    if (replaces) {
        // Only a privileged process may give a file away; any owner may pass it to a group
        // it belongs to.
        if (::fchown(file.get(), old.st_uid, old.st_gid) != 0 && ::fchown(file.get(), -1, old.st_gid) != 0) {
            // Neither is allowed here: the content matters more.
        }
        // After the owner: a change of owner clears the set-id bits.
        ::fchmod(file.get(), old.st_mode & 07777);
    }

    const bool written = writeAll(file.get(), bytes) && ::fsync(file.get()) == 0 && file.close();
    if (!written || ::rename(temporary.c_str(), target.c_str()) != 0) {
        const std::error_code error = lastError();
        ::unlink(temporary.c_str());
        return error;
    }
    syncFolderOf(target);
    return {};
}

std::vector<std::string> removeStaleTemporaries(const std::string& path)
{
    std::vector<std::string> removed;
    if (path.empty())
        return removed;
    const TemporaryNames names(resolveTarget(path));
    DIR* const folder = ::opendir(names.folder.empty() ? "." : names.folder.c_str());
    if (folder == nullptr)
        return removed;
    const pid_t self = ::getpid();
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        const pid_t writer = writerOf(name, names.prefix);
        if (writer != 0 && (writer == self || processHasEnded(writer)) && ::unlink((names.folder + name).c_str()) == 0)
            removed.push_back(names.folder + name);
    }
    ::closedir(folder);
    return removed;
}

} // namespace movra::config
