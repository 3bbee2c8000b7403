/*
 * Writes the two start documents through writeXmlDocumentFile. Each lambda fills that helper's
 * stream, and the helper's error code is returned unchanged.
 */
#include "RecordingStartFiles.h"

#include "device/Device.h"
#include "documents/TimeText.h"
#include "documents/XmlDocumentFile.h"
#include "movra/xml/nodewriter.h"
#include "movra/xml/oxmlstream.h"

std::error_code writeMeasurementFile(const boost::filesystem::path& folder, const boost::posix_time::ptime& startTime,
                                     int msInterval, int sampleCount)
{
    return writeXmlDocumentFile(folder / "measurement.xml", [&](movra::xml::oxmlstream& out) {
        // One chained NodeWriter writes the single `measurement` element. The start instant
        // appears twice: once as UTC text and once converted to local time.
        movra::xml::NodeWriter(out)
            .start("measurement")
            .attribute("time", universalIsoTime(startTime))
            .attribute("localtime", extendedIsoTime(toLocalTime(startTime)))
            .attribute("interval", msInterval)
            .attribute("samples", sampleCount)
            .end();
    });
}

std::error_code writeStructureFile(const boost::filesystem::path& folder, Device& device)
{
    return writeXmlDocumentFile(folder / "structure.xml", [&](movra::xml::oxmlstream& out) {
        // writeStructure writes into the same stream between the start and the end of `structure`,
        // so its output lands inside that element.
        movra::xml::NodeWriter writer(out);
        writer.start("structure");
        device.writeStructure(out, false);
        writer.end();
    });
}
