#include "LogFile.h"

#include "NodeWriter.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

LogFile::LogFile(const boost::filesystem::path& file, const std::vector<std::string>& paths)
    : fd_(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)), out_(pending_, true)
{
    out_.writeDeclaration(movra::xml::document());
    NodeWriter writer(out_);
    writer.start("samples").text("\n");
    for (const std::string& path : paths)
        writer.start("value").attribute("path", path).end().text("\n");
    commit();
}

LogFile::~LogFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void LogFile::writeRow(const std::string& dtime, const std::string& values)
{
    NodeWriter(out_).start("row").attribute("dtime", dtime).text(values).end().text("\n");
    commit();
}

void LogFile::close()
{
    NodeWriter(out_).end();
    out_.writeEndDocument();
    commit();
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

void LogFile::commit()
{
    const std::string piece = pending_.str();
    pending_.str(std::string());
    const char* data = piece.data();
    std::size_t left = piece.size();
    // A regular file takes the whole piece in one write; the loop only covers a write
    // cut short by a signal or a full disk, after which the rest of the file is lost.
    while (fd_ >= 0 && left > 0) {
        const ssize_t written = ::write(fd_, data, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            ::close(fd_);
            fd_ = -1;
            break;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
}
