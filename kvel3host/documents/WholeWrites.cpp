#include "WholeWrites.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace {

std::error_code lastError()
{
    return std::error_code(errno, std::generic_category());
}

} // namespace

std::error_code writeWholeAt(int fd, std::string_view data, off_t offset)
{
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t written = ::pwrite(fd, data.data() + done, data.size() - done, offset + static_cast<off_t>(done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            // A write that takes nothing without an error has hit the end of the space too.
            const std::error_code error =
                written < 0 ? lastError() : std::make_error_code(std::errc::no_space_on_device);
            // Shrinking needs no space, so this cut succeeds even on a full disk.
            while (::ftruncate(fd, offset) < 0 && errno == EINTR) {}
            return error;
        }
        done += static_cast<std::size_t>(written);
    }
    return {};
}

std::error_code writeWholeFile(const boost::filesystem::path& file, std::string_view data)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return lastError();
    std::error_code error = writeWholeAt(fd, data, 0);
    if (::close(fd) < 0 && !error && errno != EINTR)
        error = lastError();
    if (error)
        ::unlink(file.c_str());
    return error;
}
