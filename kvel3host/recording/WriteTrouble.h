#pragma once

#include <boost/filesystem/path.hpp>

#include <system_error>

// The failed writes of one recording (a full disk, a file-size limit), reported once an
// episode: the failure that opens it goes to standard output and, as an error, to the event
// log; the next write that reaches the disk closes it with a note of the rows lost meanwhile.
// Used by the recording thread alone.
class WriteTrouble {
public:
    // The outcome of writing one row; a failed row counts as lost.
    void row(const boost::filesystem::path& file, const std::error_code& result);
    // The outcome of any other write (a header, an end tag, the summary).
    void write(const boost::filesystem::path& file, const std::error_code& result);

private:
    bool open_ = false;
    int lostInEpisode_ = 0;
};

// A start whose measurement folder cannot take its first documents: reported on standard
// output and in the event log; the text is returned for the caller's error.
std::string reportStartRefused(const boost::filesystem::path& file, const std::error_code& error);
