#include "DataXMLWriter.h"

#include "Device.h"
#include "NodeWriter.h"
#include "ParameterMap.h"
#include "TracedWebService.h"

#include <boost/date_time/c_local_time_adjustor.hpp>
#include <boost/date_time/posix_time/posix_time.hpp>

#include <cinttypes>
#include <cstdio>
#include <iostream>

namespace {

const std::string lineFeed = "\n";

} // namespace

std::string durationText(std::int64_t microseconds)
{
    const std::int64_t seconds = microseconds / 1000000;
    const std::int64_t fraction = microseconds % 1000000;
    char text[48];
    int length = std::snprintf(text, sizeof text, "%02" PRId64 "%02" PRId64 "%02" PRId64, seconds / 3600,
                               seconds / 60 % 60, seconds % 60);
    if (fraction != 0)
        std::snprintf(text + length, sizeof text - static_cast<std::size_t>(length), ".%06" PRId64, fraction);
    return text;
}

DataXMLWriter::DataXMLWriter(Device* device) : DataStreamWriter(device, "application/zdat"), xml(text, true) {}

void DataXMLWriter::beginParsing()
{
    startTime = boost::posix_time::microsec_clock::universal_time();
    traceLine(std::cerr, "  ### Parsing request ### ");
}

void DataXMLWriter::traceQueryPart(const std::string& raw, const std::string& decoded)
{
    traceLine(std::cerr, "  ###   querryVars[i]: " + raw);
    traceLine(std::cerr, "  ###   entryPath: " + escapeControlBytes(decoded));
}

void DataXMLWriter::endParsing()
{
    traceLine(std::cerr, "  ### generating reply interval=" + std::to_string(interval) +
                             " samples=" + std::to_string(samples) + " ### ");
}

void DataXMLWriter::writeHead()
{
    step = std::chrono::milliseconds(interval);
    next = start;
    xml.compact = true;
    NodeWriter out(xml);

    movra::xml::document declaration;
    xml.writeDeclaration(declaration);
    out.text(lineFeed);
    // boost writes the fraction only when it is not zero.
    const boost::posix_time::ptime localTime =
        boost::date_time::c_local_adjustor<boost::posix_time::ptime>::utc_to_local(startTime);
    out.start("zdat")
        .attribute("time", boost::posix_time::to_iso_extended_string(startTime) + "Z")
        .attribute("localtime", boost::posix_time::to_iso_extended_string(localTime))
        .attribute("interval", interval)
        .attribute("samples", samples)
        .text(lineFeed);
    out.start("structure").text(lineFeed);
    device->writeStructure(xml, false);
    out.text(lineFeed).end().text(lineFeed);
    out.start("samples").text(lineFeed);
    for (const std::string& path : paths)
        out.start("value").attribute("path", path).end().text(lineFeed);
    pass();
    traceLine(std::cerr, "  ### start answer ### ");
}

void DataXMLWriter::writeRow(const std::vector<std::string>& values, bool last)
{
    std::string joined;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i != 0)
            joined += ' ';
        joined += values[i];
    }
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
    NodeWriter out(xml);
    out.start("row").attribute("dtime", durationText(elapsed.count())).text(joined).end().text(lineFeed);
    if (last) {
        out.end().text(lineFeed).end();
        xml.writeEndDocument();
    }
    pass();
}

DataStreamWriter::Clock::time_point DataXMLWriter::nextRowTime(Clock::time_point now)
{
    // The schedule runs on the steady clock, so a change of the system time neither bursts
    // nor stalls the rows.
    if (next < now)
        next += ((now - next) + step - Clock::duration(1)) / step * step;
    return next;
}

void DataXMLWriter::pass()
{
    xml.flush();
    writer->write(text.str());
    text.str(std::string());
}
