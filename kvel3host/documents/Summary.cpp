/*
 * Holds the three summary fields as text, writes them as a `summary` element, saves them to
 * summary.xml and reads them back. load opens the file through an XmlFileReader, expects a
 * document whose root is a `summary` tag and copies its attributes. Any throw, including its own
 * on a file that cannot be opened or a wrong root, sets all three fields to "?".
 */
#include "Summary.h"

#include "XmlDocumentFile.h"
#include "XmlFileReader.h"

#include "movra/xml/attributemap.h"
#include "movra/xml/ixmlbasestream.h"
#include "movra/xml/node.h"
#include "movra/xml/oxmlstream.h"

#include <boost/filesystem/path.hpp>

#include <stdexcept>

namespace {

const char* const fileName = "summary.xml";

std::string attributeOrEmpty(const movra::xml::attributemap& attrs, const char* name)
{
    const auto found = attrs.values.find(name);
    // An attribute that is absent from a readable summary becomes empty text, not "?".
    return found == attrs.values.end() ? std::string() : found->second;
}

} // namespace

void Summary::setSerial(const std::string& text)
{
    serial = text;
}

void Summary::setInterval(int milliseconds)
{
    interval = std::to_string(milliseconds);
}

void Summary::setSamples(int count)
{
    samples = std::to_string(count);
}

void Summary::write(movra::xml::oxmlbasestream& out) const
{
    const movra::xml::tag start("summary");
    out.write(&start);
    const movra::xml::attribute intervalAttribute("interval", interval);
    out.write(&intervalAttribute);
    const movra::xml::attribute samplesAttribute("samples", samples);
    out.write(&samplesAttribute);
    // An empty serial, as read from a summary without a serial attribute, leaves the attribute out
    // entirely.
    if (!serial.empty()) {
        const movra::xml::attribute serialAttribute("serial", serial);
        out.write(&serialAttribute);
    }
    const movra::xml::endtag end;
    out.write(&end);
}

std::error_code Summary::save(const boost::filesystem::path& folder) const
{
    return writeXmlDocumentFile(folder / fileName, [this](movra::xml::oxmlstream& out) { write(out); });
}

void Summary::load(const boost::filesystem::path& folder)
{
    XmlFileReader reader;
    load(folder, reader);
}

void Summary::load(const boost::filesystem::path& folder, XmlFileReader& reader)
{
    try {
        if (!reader.open(folder / fileName))
            throw std::runtime_error("cannot open");
        movra::xml::ixmlbasestream& in = reader.in();
        movra::xml::attributemap attrs;
        if (!in.expect(movra::xml::document()) || !in.expectTag("summary", attrs))
            throw std::runtime_error("no summary");
        interval = attributeOrEmpty(attrs, "interval");
        samples = attributeOrEmpty(attrs, "samples");
        serial = attributeOrEmpty(attrs, "serial");
    } catch (...) {
        interval = samples = serial = "?";
    }
    // The reader is closed whether or not loading failed, so a reader shared with the caller holds
    // no file afterwards.
    reader.close();
}
