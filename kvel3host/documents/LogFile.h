#pragma once

#include "movra/xml/oxmlstream.h"

#include <boost/filesystem/path.hpp>

#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <sys/types.h>

// One numbered log file of a recording, in compact layout: the declaration, `samples`,
// one `value` line per recorded item, one `row` line per sample, and `</samples>` when
// closed. Each of these pieces reaches the file in one write, so a reader during the
// recording (a download) sees whole rows only.
//
// A piece that cannot be written (full disk, file-size limit, a file that cannot be created)
// leaves no torn row: the file is cut back to its last whole row, the piece is dropped and
// its error returned. Every later piece tries again, from creating the file on, so writing
// resumes when space returns; a header that never reached the file goes out with the first
// row that does. A file dropped without `close` ends after its last row, without `</samples>`.
class LogFile {
public:
    // Makes the header for the recorded items' paths; the file is not touched before `begin`.
    LogFile(const boost::filesystem::path& file, const std::vector<std::string>& paths);
    ~LogFile();

    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    const boost::filesystem::path& path() const { return file_; }

    // Creates or truncates the file and writes the header.
    std::error_code begin();
    std::error_code writeRow(const std::string& dtime, const std::string& values);
    // Writes `</samples>` and closes the file.
    std::error_code close();

private:
    // Hands what the writer produced since the last call to the file, behind the header when
    // that is still missing.
    std::error_code commit();

    boost::filesystem::path file_;
    int fd_ = -1;
    // The file's length up to its last whole piece.
    off_t whole_ = 0;
    std::string header_;
    bool headerOnDisk_ = false;
    std::ostringstream pending_;
    movra::xml::oxmlstream out_;
};
