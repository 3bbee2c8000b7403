/*
 * Follows episodes of failed writes for one recording. `row` counts each failed row into the
 * running episode, then passes the outcome to `write`. `write` reports only the failure that opens
 * an episode, and on the next success reports the rows lost and resets. `reportStartRefused`
 * reports a refused start the same two ways.
 */
#include "WriteTrouble.h"

#include "RecordingTrace.h"

#include "movra/logging/event_front.h"
#include "movra/logging/trace_line.h"

#include <iostream>
#include <stdexcept>
#include <string>

void WriteTrouble::row(const boost::filesystem::path& file, const std::error_code& result)
{
    // The count comes before `write`, so a failed row that opens an episode is counted among its
    // lost rows.
    if (result)
        ++lostInEpisode_;
    write(file, result);
}

void WriteTrouble::write(const boost::filesystem::path& file, const std::error_code& result)
{
    if (result && !open_) {
        const std::string text = writeFailedText(file, result);
        movra::logging::traceLine(std::cout, text);
        movra::logging::logError(std::runtime_error(text));
        open_ = true;
    } else if (!result && open_) {
        const std::string text = writeResumedText(file, lostInEpisode_);
        movra::logging::traceLine(std::cout, text);
        movra::logging::logInfo(std::runtime_error(text));
        open_ = false;
        lostInEpisode_ = 0;
    }
}

std::string reportStartRefused(const boost::filesystem::path& file, const std::error_code& error)
{
    const std::string text = startRefusedText(file, error);
    movra::logging::traceLine(std::cout, text);
    movra::logging::logError(std::runtime_error(text));
    return text;
}
