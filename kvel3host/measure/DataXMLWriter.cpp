/*
 * Writes a data stream as a zdat-style XML document. The parsing hooks record the wall-clock start
 * and trace the query. writeHead emits the declaration, the root attributes, the device structure
 * and one `value` element per path, and writeRow adds one `row` element per sample. Each ends with
 * pass(), so each call hands only its own new text to the response.
 */
#include "DataXMLWriter.h"

#include "device/Device.h"
#include "documents/TimeText.h"
#include "MeasureTrace.h"
#include "movra/xml/nodewriter.h"

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include <iostream>

namespace {

const std::string lineFeed = "\n";

} // namespace

DataXMLWriter::DataXMLWriter(Device* device) : DataStreamWriter(device, "application/zdat"), xml(text, true) {}

void DataXMLWriter::beginParsing()
{
    startTime = boost::posix_time::microsec_clock::universal_time();
    traceZdatParsing(std::cerr);
}

void DataXMLWriter::traceQueryPart(const std::string& raw, const std::string& decoded)
{
    traceZdatQueryPart(std::cerr, raw, decoded);
}

void DataXMLWriter::endParsing()
{
    traceZdatGenerating(std::cerr, interval, samples);
}

void DataXMLWriter::writeHead()
{
    // The schedule is set here, after parsing has fixed `interval` and `start`, so the first row
    // is timed from `start`.
    step = std::chrono::milliseconds(interval);
    next = start;
    xml.compact = true;
    movra::xml::NodeWriter out(xml);

    movra::xml::document declaration;
    xml.writeDeclaration(declaration);
    out.text(lineFeed);
    out.start("zdat")
        .attribute("time", universalIsoTime(startTime))
        .attribute("localtime", extendedIsoTime(toLocalTime(startTime)))
        .attribute("interval", interval)
        .attribute("samples", samples)
        .text(lineFeed);
    out.start("structure").text(lineFeed);
    device->writeStructure(xml, false);
    out.text(lineFeed).end().text(lineFeed);
    // `samples` and `zdat` stay open until the last row closes them.
    out.start("samples").text(lineFeed);
    for (const std::string& path : paths)
        out.start("value").attribute("path", path).end().text(lineFeed);
    pass();
    traceZdatAnswerStart(std::cerr);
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
    movra::xml::NodeWriter out(xml);
    out.start("row").attribute("dtime", durationText(elapsed.count())).text(joined).end().text(lineFeed);
    if (last) {
        out.end().text(lineFeed).end();
        xml.writeEndDocument();
    }
    pass();
}

// Rounds `next` up to the first schedule point not before `now`. With a 100 ms step and `now` 250
// ms past `next`, (250 ms + 100 ms − 1 tick) / 100 ms = 3, so `next` moves 300 ms ahead.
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
