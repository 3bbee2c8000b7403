#pragma once

#include "LogFileCopy.h"
#include "XmlCopy.h"
#include "XmlFileReader.h"

#include <boost/filesystem/path.hpp>

#include <optional>

namespace movra {
namespace xml {
class oxmlbasestream;
}
} // namespace movra

// The body of the `.zdat` document of one measurement folder: `measurement`,
// `structure`, one `samples` per numbered log file from 0.log up to the first missing
// number, and `summary` ("?" values while the recording runs or when it broke off).
// Missing files are passed over; a file-system error while looking for a log file
// reaches the caller. The files are streamed, never read whole.
void exportMeasurement(movra::xml::oxmlbasestream& out, const boost::filesystem::path& folder);

// The same body written a piece at a time, so that a caller can send what has been written
// before it asks for more: memory stays flat whatever the recording's length. Each file is
// looked for only when the export reaches it, and the summary is read last, so a recording
// that grows meanwhile is exported as far as it had come then. One reader reads every
// file: its buffers are allocated once, by the thread that makes the export, not again for
// each file by whichever thread writes the piece that reaches it. `out` must outlive the
// export.
//
// A folder that was there when the export began is to be there until it ends: one that
// is gone when a file is looked for, a log file that is there but cannot be opened, or a
// read error in a file fails the export, so that what it wrote is not taken for the whole
// recording.
class MeasurementExport {
public:
    MeasurementExport(movra::xml::oxmlbasestream& out, const boost::filesystem::path& folder);
    // Log files are copied by `LogFileCopy` into a writer in compact layout and its text.
    MeasurementExport(CompactText& out, const boost::filesystem::path& folder);
    ~MeasurementExport();
    MeasurementExport(const MeasurementExport&) = delete;
    MeasurementExport& operator=(const MeasurementExport&) = delete;

    // Writes the next piece: a node of a file, the elements of a log file that one read
    // brought, or the summary. False once the whole body is written. A file-system error
    // while looking for a log file, or a folder or file lost on the way, throws.
    bool writeNext();

private:
    enum class Stage { measurement, structure, logs, summary, done };

    bool copyNext();
    void openLog(const boost::filesystem::path& log);
    // Throws when the folder is gone.
    void checkFolder() const;

    movra::xml::oxmlbasestream& out;
    boost::filesystem::path folder;
    bool folderExisted;
    Stage stage = Stage::measurement;
    unsigned long nextLog = 0;
    // Whether a file's copy is under way.
    bool copying = false;
    XmlFileReader reader;
    XmlFileCopy copy;
    std::optional<LogFileCopy> logCopy;
};
