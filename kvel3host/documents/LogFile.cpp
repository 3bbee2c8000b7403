/*
 * Collects the XML writer's output in pending_ and hands each piece to the file in one positioned
 * write at whole_; the file is opened on the first commit, and the header goes in front of pieces
 * until one write succeeds.
 */
#include "LogFile.h"

#include "LogFileLayout.h"
#include "movra/xml/nodewriter.h"
#include "WholeWrites.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

LogFile::LogFile(const boost::filesystem::path& file, const std::vector<std::string>& paths)
    : file_(file), out_(pending_, true)
{
    out_.writeDeclaration(movra::xml::document());
    movra::xml::NodeWriter writer(out_);
    writer.start(logfile::samples).text("\n");
    for (const std::string& path : paths)
        writer.start(logfile::value).attribute(logfile::path, path).end().text("\n");
    // The header is set aside and pending_ emptied, so a commit, not the constructor, puts it on
    // disk.
    header_ = pending_.str();
    pending_.str(std::string());
}

LogFile::~LogFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

std::error_code LogFile::begin()
{
    return commit();
}

std::error_code LogFile::writeRow(const std::string& dtime, const std::string& values)
{
    movra::xml::NodeWriter(out_).start(logfile::row).attribute(logfile::dtime, dtime).text(values).end().text("\n");
    return commit();
}

std::error_code LogFile::close()
{
    movra::xml::NodeWriter(out_).end();
    out_.writeEndDocument();
    const std::error_code error = commit();
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    return error;
}

std::error_code LogFile::commit()
{
    std::string piece = pending_.str();
    // Pending is emptied before writing, so a failed piece is dropped, not retried.
    pending_.str(std::string());
    if (fd_ < 0) {
        fd_ = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd_ < 0)
            return std::error_code(errno, std::generic_category());
    }
    if (!headerOnDisk_)
        piece.insert(0, header_);
    if (const std::error_code error = writeWholeAt(fd_, piece, whole_))
        return error;
    // whole_ moves only after a full write, so after a failure the next piece goes to the same
    // offset.
    whole_ += static_cast<off_t>(piece.size());
    headerOnDisk_ = true;
    return {};
}
