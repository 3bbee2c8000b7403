// The recorder's reports as operators read them on the trace and in the event log.

#include "recording/RecordingTrace.h"

#include "movra/logging/trace_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <system_error>

// Each report is checked twice: the text as built, then as traceLine writes it.
TEST(RecordingTrace, ReportsKeepTheirTextAndAreTracedAsOneLine)
{
    // Each file is joined to the folder with operator/, and the expected texts show the joined
    // path with a single slash.
    const boost::filesystem::path folder = "/data/logfiles/20261214T103000";
    // The expected texts carry this error's message, "No space left on device", in parentheses.
    const std::error_code full = std::make_error_code(std::errc::no_space_on_device);
    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        {writeFailedText(folder / "0.log", full),
         "Recorder: cannot write /data/logfiles/20261214T103000/0.log (No space left on device); rows are lost "
         "until the disk takes them again"},
        {writeResumedText(folder / "1.log", 12),
         "Recorder: writing /data/logfiles/20261214T103000/1.log again, rows lost: 12"},
        {startRefusedText(folder / "measurement.xml", full),
         "Recorder: the recording is not started, /data/logfiles/20261214T103000/measurement.xml cannot be "
         "written (No space left on device)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.text, c.expected);
        std::ostringstream out;
        // traceLine must add exactly one newline and nothing else, so a report without inner
        // newlines stays one trace line.
        movra::logging::traceLine(out, c.text);
        EXPECT_EQ(out.str(), c.expected + "\n");
    }
}
