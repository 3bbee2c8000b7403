#include "MeasurementExport.h"

#include "Summary.h"

#include <boost/filesystem/operations.hpp>

#include <string>

void exportMeasurement(movra::xml::oxmlbasestream& out, const boost::filesystem::path& folder)
{
    MeasurementExport body(out, folder);
    while (body.writeNext()) {}
}

MeasurementExport::MeasurementExport(movra::xml::oxmlbasestream& out, const boost::filesystem::path& folder)
    : out(out), folder(folder), copy(out, reader)
{}

MeasurementExport::~MeasurementExport() = default;

bool MeasurementExport::writeNext()
{
    for (;;) {
        if (copy.copyNext())
            return true;
        switch (stage) {
        case Stage::measurement:
            copy.open(folder / "measurement.xml");
            stage = Stage::structure;
            break;
        case Stage::structure:
            copy.open(folder / "structure.xml");
            stage = Stage::logs;
            break;
        case Stage::logs: {
            // Files after a gap in the numbering are not part of the recording's sequence.
            const boost::filesystem::path log = folder / (std::to_string(nextLog) + ".log");
            if (boost::filesystem::exists(log)) {
                copy.open(log);
                ++nextLog;
            } else {
                stage = Stage::summary;
            }
            break;
        }
        case Stage::summary: {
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
