#pragma once

#include "XmlCopy.h"

#include <boost/filesystem/path.hpp>

class CompactText;
class XmlFileReader;

// `XmlFileCopy` for a recording's log file: the same bytes, far sooner. The recorder writes
// its log files in one layout (the declaration, `samples`, a `value` element and a line
// feed for each item, a `row` element and a line feed for each sample, `</samples>`), and
// where a file holds exactly that, each element comes out of the copy as it stands in the
// file, less the line feeds between them. So the copy takes the elements from the file's
// buffer as they are, looking only at the bytes that would change on their way through the
// reader and writer. At the first element it does not expect (another layout, a text the
// reader would change, a row too long for the buffer, the end of a file still being written
// or cut short), it hands the rest of the file to the general copy, which goes on exactly
// where this one left off.
//
// One copy serves a sequence of files, read with the same reader. `out` and `reader` must
// outlive the copy; the reader is the copy's while a file is being copied.
class LogFileCopy {
public:
    // Copies nothing until `open`.
    LogFileCopy(CompactText& out, XmlFileReader& reader);
    LogFileCopy(const LogFileCopy&) = delete;
    LogFileCopy& operator=(const LogFileCopy&) = delete;

    // Starts the copy of `file`, after the copy before has completed (`copyNext` false); a
    // file that cannot be opened copies nothing (false).
    bool open(const boost::filesystem::path& file);
    // Copies the elements that the buffer holds, or takes more of the file; false once the
    // copy is complete, its open elements closed and its file closed. Never fails.
    bool copyNext();

private:
    // Where the copy stands: before `<samples>` (nothing written yet), inside it, after
    // `</samples>`; or the general copy has the file, or there is none.
    enum class Stage { head, inside, after, general, none };
    enum class Progress { copied, needsMore, unexpected };

    Progress copyElements();
    void handOver();

    CompactText& out;
    XmlFileReader& reader;
    XmlFileCopy general;
    Stage stage = Stage::none;
};
