#include "WriteTrouble.h"

#include "EventLogFront.h"
#include "RecordingTrace.h"

#include <iostream>
#include <stdexcept>
#include <string>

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
        traceLine(std::cout, text);
        logError(std::runtime_error(text));
        open_ = true;
    } else if (!result && open_) {
        const std::string text = writeResumedText(file, lostInEpisode_);
        traceLine(std::cout, text);
        logInfo(std::runtime_error(text));
        open_ = false;
        lostInEpisode_ = 0;
    }
}

std::string reportStartRefused(const boost::filesystem::path& file, const std::error_code& error)
{
    const std::string text = startRefusedText(file, error);
    traceLine(std::cout, text);
    logError(std::runtime_error(text));
    return text;
}
