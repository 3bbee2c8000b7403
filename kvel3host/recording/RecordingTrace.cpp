/*
 * Builds the recorder's message texts and writes them as trace lines. reportDeviceLeft also passes
 * its text to the event log as a std::runtime_error; the other functions write only to the given
 * stream.
 */
#include "RecordingTrace.h"

#include "movra/logging/event_front.h"
#include "movra/logging/trace_line.h"

#include <stdexcept>

using movra::logging::traceLine;

std::string writeFailedText(const boost::filesystem::path& file, const std::error_code& error)
{
    return "Recorder: cannot write " + file.string() + " (" + error.message() +
           "); rows are lost until the disk takes them again";
}

std::string writeResumedText(const boost::filesystem::path& file, int lost)
{
    // `lost` counts the rows dropped during the episode; for example, 3 ends the text with "rows
    // lost: 3".
    return "Recorder: writing " + file.string() + " again, rows lost: " + std::to_string(lost);
}

std::string startRefusedText(const boost::filesystem::path& file, const std::error_code& error)
{
    return "Recorder: the recording is not started, " + file.string() + " cannot be written (" + error.message() + ")";
}

std::string deviceLeftText(const std::string& port, const boost::filesystem::path& folder, int rows)
{
    return "Recorder: the device on " + port + " was disconnected, the recording in " + folder.string() +
           " ends after " + std::to_string(rows) + " rows";
}

void reportDeviceLeft(std::ostream& out, const std::string& port, const boost::filesystem::path& folder, int rows)
{
    const std::string text = deviceLeftText(port, folder, rows);
    traceLine(out, text);
    // The same text goes to both the trace stream and logError, so the trace and the event log
    // read alike.
    movra::logging::logError(std::runtime_error(text));
}

void traceRecordingFailed(std::ostream& out, const char* what)
{
    traceLine(out, what);
}

void traceRecordingInterrupted(std::ostream& out)
{
    // Fixed wording, because the catch-all handler in run has no exception text to pass on.
    traceLine(out, "interrupted by exception");
}

void traceSummaryFailed(std::ostream& out, const char* what)
{
    traceLine(out, what);
}
