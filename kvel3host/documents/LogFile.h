#ifndef KVEL3HOST_LOGFILE_H
#define KVEL3HOST_LOGFILE_H

#include "movra/xml/oxmlstream.h"

#include <boost/filesystem/path.hpp>

#include <sstream>
#include <string>
#include <vector>

// One numbered log file of a recording, in compact layout: the declaration, `samples`,
// one `value` line per recorded item, one `row` line per sample, and `</samples>` when
// closed. Each of these pieces reaches the file in one write, so a reader during the
// recording (a download) sees whole rows only.
//
// A file that cannot be created is simply missing: nothing is reported and its rows are
// lost. A file dropped without `close` ends after its last row, without `</samples>`.
class LogFile {
public:
    // Creates or truncates the file and writes its header.
    LogFile(const boost::filesystem::path& file, const std::vector<std::string>& paths);
    ~LogFile();

    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    void writeRow(const std::string& dtime, const std::string& values);
    // Writes `</samples>` and closes the file.
    void close();

private:
    // Hands what the writer produced since the last call to the file.
    void commit();

    int fd_;
    std::ostringstream pending_;
    movra::xml::oxmlstream out_;
};

#endif
