#include "RecordingTrace.h"

namespace {

void traceWhat(std::ostream& out, const char* what)
{
    out << what << std::endl;
}

} // namespace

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

void traceLine(std::ostream& out, const std::string& line)
{
    out << line + "\n" << std::flush;
}

void traceRecordingFailed(std::ostream& out, const char* what)
{
    traceWhat(out, what);
}

void traceRecordingInterrupted(std::ostream& out)
{
    out << "interrupted by exception" << std::endl;
}

void traceSummaryFailed(std::ostream& out, const char* what)
{
    traceWhat(out, what);
}
