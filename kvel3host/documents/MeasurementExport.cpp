#include "MeasurementExport.h"

#include "Summary.h"
#include "XmlCopy.h"

#include <boost/filesystem/operations.hpp>

#include <string>

void exportMeasurement(movra::xml::oxmlbasestream& out, const boost::filesystem::path& folder)
{
    MeasurementExport body(out, folder);
    while (body.writeNext()) {}
}

MeasurementExport::MeasurementExport(movra::xml::oxmlbasestream& out, const boost::filesystem::path& folder)
    : out(out), folder(folder)
{}

MeasurementExport::~MeasurementExport() = default;

bool MeasurementExport::writeNext()
{
    for (;;) {
        if (copy) {
            if (copy->copyNext())
                return true;
            copy.reset();
        }
        switch (stage) {
        case Stage::measurement:
            copy = std::make_unique<XmlFileCopy>(out, folder / "measurement.xml");
            stage = Stage::structure;
            break;
        case Stage::structure:
            copy = std::make_unique<XmlFileCopy>(out, folder / "structure.xml");
            stage = Stage::logs;
            break;
        case Stage::logs: {
            // Files after a gap in the numbering are not part of the recording's sequence.
            const boost::filesystem::path log = folder / (std::to_string(nextLog) + ".log");
            if (boost::filesystem::exists(log)) {
                copy = std::make_unique<XmlFileCopy>(out, log);
                ++nextLog;
            } else {
                stage = Stage::summary;
            }
            break;
        }
        case Stage::summary: {
            Summary summary;
            summary.load(folder);
            summary.write(out);
            stage = Stage::done;
            return true;
        }
        case Stage::done: return false;
        }
    }
}
