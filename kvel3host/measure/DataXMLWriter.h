#pragma once

#include "DataStreamWriter.h"

#include "movra/xml/oxmlstream.h"

#include <boost/date_time/posix_time/ptime.hpp>

#include <sstream>

// The stream as a document in the style of a zdat log ("application/zdat"): the `zdat` root
// with the start time, the full structure of the data-point tree, a `value` element for each
// selected path, then one `row` element a row with its time since the start (`dtime`) and the
// value texts joined by blanks; the last row closes the document. Every element ends with a
// line feed.
//
// Rows keep to the schedule start + k * interval: rows that fell due while a write was still
// going out are skipped, not sent late.
class DataXMLWriter : public DataStreamWriter {
public:
    explicit DataXMLWriter(Device* device);

protected:
    void beginParsing() override;
    void traceQueryPart(const std::string& raw, const std::string& decoded) override;
    void endParsing() override;
    void writeHead() override;
    void writeRow(const std::vector<std::string>& values, bool last) override;
    Clock::time_point nextRowTime(Clock::time_point now) override;

private:
    // Hands the text written so far to the response.
    void pass();

    std::ostringstream text;
    movra::xml::oxmlstream xml;
    boost::posix_time::ptime startTime; // UTC
    Clock::time_point next;
    Clock::duration step{};
};
