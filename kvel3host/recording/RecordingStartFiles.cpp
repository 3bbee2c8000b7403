#include "RecordingStartFiles.h"

#include "Device.h"
#include "movra/xml/oxmlstream.h"
#include "NodeWriter.h"
#include "XmlDocumentFile.h"

#include <boost/date_time/c_local_time_adjustor.hpp>
#include <boost/date_time/posix_time/posix_time_types.hpp>

#include <cstdio>

std::string extendedIsoTime(const boost::posix_time::ptime& time)
{
    const boost::gregorian::date day = time.date();
    const boost::posix_time::time_duration clock = time.time_of_day();
    const long long micro = clock.total_microseconds() % 1000000;
    char text[64];
    int n = std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", static_cast<int>(day.year()),
                          static_cast<int>(day.month()), static_cast<int>(day.day()), static_cast<int>(clock.hours()),
                          static_cast<int>(clock.minutes()), static_cast<int>(clock.seconds()));
    if (micro != 0)
        std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n), ".%06lld", micro);
    return text;
}

boost::posix_time::ptime toLocalTime(const boost::posix_time::ptime& universal)
{
    return boost::date_time::c_local_adjustor<boost::posix_time::ptime>::utc_to_local(universal);
}

std::error_code writeMeasurementFile(const boost::filesystem::path& folder, const boost::posix_time::ptime& startTime,
                                     int msInterval, int sampleCount)
{
    return writeXmlDocumentFile(folder / "measurement.xml", [&](movra::xml::oxmlstream& out) {
        NodeWriter(out)
            .start("measurement")
            .attribute("time", extendedIsoTime(startTime) + "Z")
            .attribute("localtime", extendedIsoTime(toLocalTime(startTime)))
            .attribute("interval", msInterval)
            .attribute("samples", sampleCount)
            .end();
    });
}

std::error_code writeStructureFile(const boost::filesystem::path& folder, Device& device)
{
    return writeXmlDocumentFile(folder / "structure.xml", [&](movra::xml::oxmlstream& out) {
        NodeWriter writer(out);
        writer.start("structure");
        device.writeStructure(out, false);
        writer.end();
    });
}
