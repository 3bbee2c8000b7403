#include "WriteTrouble.h"

#include "EventLogFront.h"

#include <iostream>
#include <stdexcept>
#include <string>

namespace {

std::string writeFailedText(const boost::filesystem::path& file, const std::error_code& error)
{
    return "Recorder: cannot write " + file.string() + " (" + error.message() +
           "); rows are lost until the disk takes them again";
}

std::string writeResumedText(const boost::filesystem::path& file, int lost)
{
    return "Recorder: writing " + file.string() + " again, rows lost: " + std::to_string(lost);
}

std::string startRefusedText(const boost::filesystem::path& file, const std::error_code& error)
{
    return "Recorder: the recording is not started, " + file.string() + " cannot be written (" + error.message() + ")";
}

void traceLine(const std::string& line)
{
    std::cout << line + "\n" << std::flush;
}

} // namespace

void WriteTrouble::row(const boost::filesystem::path& file, const std::error_code& result)
{
    if (result) {
        ++rowsLost_;
        ++lostInEpisode_;
    }
    write(file, result);
}

void WriteTrouble::write(const boost::filesystem::path& file, const std::error_code& result)
{
    if (result && !open_) {
        const std::string text = writeFailedText(file, result);
        traceLine(text);
        logError(std::runtime_error(text));
        open_ = true;
    } else if (!result && open_) {
        const std::string text = writeResumedText(file, lostInEpisode_);
        traceLine(text);
        logInfo(std::runtime_error(text));
        open_ = false;
        lostInEpisode_ = 0;
    }
}

std::string reportStartRefused(const boost::filesystem::path& file, const std::error_code& error)
{
    const std::string text = startRefusedText(file, error);
    traceLine(text);
    logError(std::runtime_error(text));
    return text;
}
