#pragma once

#include <boost/filesystem/path.hpp>

#include <ostream>
#include <string>
#include <system_error>

// Trace lines of the recorder, each written whole and flushed.

// The recorder's reports, traced and written to the event log alike:
// "Recorder: cannot write FILE (REASON); rows are lost until the disk takes them again"
std::string writeFailedText(const boost::filesystem::path& file, const std::error_code& error);
// "Recorder: writing FILE again, rows lost: N"
std::string writeResumedText(const boost::filesystem::path& file, int lost);
// "Recorder: the recording is not started, FILE cannot be written (REASON)"
std::string startRefusedText(const boost::filesystem::path& file, const std::error_code& error);

// "Recorder: the device on PORT was disconnected, the recording in FOLDER ends after N rows"
std::string deviceLeftText(const std::string& port, const boost::filesystem::path& folder, int rows);
// Traces that text and writes it to the event log as an error.
void reportDeviceLeft(std::ostream& out, const std::string& port, const boost::filesystem::path& folder, int rows);

// "WHAT": the exception that broke off a recording.
void traceRecordingFailed(std::ostream& out, const char* what);

// "interrupted by exception": a recording broken off by anything else, above all by the
// interruption of its sleep when it is stopped.
void traceRecordingInterrupted(std::ostream& out);

// "WHAT": the exception that kept a recording's summary from being saved.
void traceSummaryFailed(std::ostream& out, const char* what);
