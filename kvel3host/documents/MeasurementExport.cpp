/*
 * Streams the body of one measurement folder as a small state machine. writeNext first drains the
 * copy under way through copyNext. Only when that copy has nothing left does it advance the stage:
 * measurement.xml, structure.xml, the numbered log files one at a time, then the summary. One
 * reader serves every file, and `copying` records whether a file was actually opened, so a read
 * error is checked only for a file that was. checkFolder runs wherever a file turns out missing,
 * so a vanished folder becomes a thrown filesystem_error.
 */
#include "MeasurementExport.h"

#include "CompactText.h"
#include "Summary.h"

#include "movra/xml/oxmlstream.h"

#include <boost/filesystem/exception.hpp>
#include <boost/filesystem/operations.hpp>

#include <cerrno>
#include <string>

namespace {

[[noreturn]] void fail(const char* what, const boost::filesystem::path& where, int error)
{
    // Wraps a raw errno value such as ENOENT in the generic category, so callers get the same
    // exception type that Boost itself throws.
    throw boost::filesystem::filesystem_error(what, where,
                                              boost::system::error_code(error, boost::system::generic_category()));
}

} // namespace

void exportMeasurement(movra::xml::oxmlbasestream& out, const boost::filesystem::path& folder)
{
    MeasurementExport body(out, folder);
    while (body.writeNext()) {}
}

MeasurementExport::MeasurementExport(movra::xml::oxmlbasestream& out, const boost::filesystem::path& folder)
    : out(out), folder(folder), folderExisted(boost::filesystem::is_directory(folder)), copy(out, reader)
{}

MeasurementExport::MeasurementExport(CompactText& out, const boost::filesystem::path& folder)
    : MeasurementExport(out.writer, folder)
{
    logCopy.emplace(out, reader);
}

MeasurementExport::~MeasurementExport() = default;

bool MeasurementExport::copyNext()
{
    // logCopy is engaged only by the CompactText constructor; otherwise log files are copied
    // through `copy` like the other files.
    if (copy.copyNext() || (logCopy && logCopy->copyNext()))
        return true;
    // A file that broke off by a read error is not one that ends there.
    if (const int error = copying ? reader.file().readError() : 0)
        fail("cannot read a measurement file", folder, error);
    copying = false;
    return false;
}

void MeasurementExport::openLog(const boost::filesystem::path& log)
{
    copying = logCopy ? logCopy->open(log) : copy.open(log);
    if (copying)
        return;
    // errno is saved first because checkFolder makes file-system calls that may overwrite it.
    const int error = errno;
    checkFolder();
    fail("cannot open a log file", log, error);
}

bool MeasurementExport::writeNext()
{
    for (;;) {
        if (copyNext())
            return true;
        switch (stage) {
        case Stage::measurement:
            copying = copy.open(folder / "measurement.xml");
            if (!copying)
                checkFolder();
            stage = Stage::structure;
            break;
        case Stage::structure:
            copying = copy.open(folder / "structure.xml");
            if (!copying)
                checkFolder();
            stage = Stage::logs;
            break;
        case Stage::logs: {
            // Files after a gap in the numbering are not part of the recording's sequence.
            const boost::filesystem::path log = folder / (std::to_string(nextLog) + ".log");
            // nextLog advances only after a log opened, since openLog throws otherwise; with
            // 0.log, 1.log and 3.log present, 0 and 1 are exported and the missing 2.log ends the
            // logs stage.
            if (boost::filesystem::exists(log)) {
                openLog(log);
                ++nextLog;
            } else {
                checkFolder();
                stage = Stage::summary;
            }
            break;
        }
        case Stage::summary: {
            checkFolder();
            Summary summary;
            summary.load(folder, reader);
            summary.write(out);
            stage = Stage::done;
            return true;
        }
        case Stage::done: return false;
        }
    }
}

void MeasurementExport::checkFolder() const
{
    if (folderExisted && !boost::filesystem::is_directory(folder))
        fail("the measurement folder is gone", folder, ENOENT);
}
