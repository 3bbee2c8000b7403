#include "MeasurementExport.h"

#include "Summary.h"
#include "XmlCopy.h"

#include <boost/filesystem/operations.hpp>

#include <string>

void exportMeasurement(movra::xml::oxmlbasestream& out, const boost::filesystem::path& folder)
{
    copyXmlFile(out, folder / "measurement.xml");
    copyXmlFile(out, folder / "structure.xml");
    // Files after a gap in the numbering are not part of the recording's sequence.
    for (unsigned long n = 0;; ++n) {
        const boost::filesystem::path log = folder / (std::to_string(n) + ".log");
        if (!boost::filesystem::exists(log))
            break;
        copyXmlFile(out, log);
    }
    Summary summary;
    summary.load(folder);
    summary.write(out);
}
