#include "LogFileCopy.h"

#include "CompactText.h"
#include "LogFileLayout.h"
#include "StickyEndBuffer.h"
#include "UnchangedText.h"
#include "XmlFileReader.h"

#include "movra/text/space.h"
#include "movra/xml/node.h"
#include "movra/xml/oxmlstream.h"

#include <cstring>

namespace {

// The markup of the layout, as the recorder writes it and a compact writer writes it again.
const std::string declaration = "<?xml version=\"1.0\"?>";
const std::string samplesStart = std::string("<") + logfile::samples + ">";
const std::string head = declaration + samplesStart;
const std::string samplesEnd = std::string("</") + logfile::samples + ">";
const std::string valueStart = std::string("<") + logfile::value + " " + logfile::path + "=\"";
const std::string rowStart = std::string("<") + logfile::row + " " + logfile::dtime + "=\"";
const std::string rowEnd = std::string("</") + logfile::row + ">";
const std::string emptyEnd = "/>";

// What the reader skips between elements.
const char* skipSpace(const char* p, const char* end)
{
    while (p != end && movra::text::isSpace(*p))
        ++p;
    return p;
}

enum class Match { yes, no, partly };

// Whether [p, end) begins with `text`, or holds only a beginning of it.
Match matchAt(const char* p, const char* end, const std::string& text)
{
    const std::size_t have = static_cast<std::size_t>(end - p);
    if (have < text.size())
        return std::memcmp(p, text.data(), have) == 0 ? Match::partly : Match::no;
    return std::memcmp(p, text.data(), text.size()) == 0 ? Match::yes : Match::no;
}

// One element of the layout at the start of [p, end), or why there is none.
struct Element {
    enum Kind { whole, emptyRow, endOfSamples, incomplete, unexpected } kind;
    // Where it ends in the file.
    const char* end = nullptr;
    // For a row without text (`<row dtime="..."></row>`): the end of its start tag, less
    // the `>`, which the writer closes as an empty element.
    const char* startTagEnd = nullptr;
};

Element incompleteOr(Match match)
{
    return {match == Match::partly ? Element::incomplete : Element::unexpected};
}

// An attribute's value from p on, up to and with its closing quote, if it passes unchanged.
Element attributeValue(const char* p, const char* end)
{
    const UnchangedText value = scanAttribute(p, end);
    if (!value.end)
        return {Element::incomplete};
    if (!value.unchanged)
        return {Element::unexpected};
    return {Element::whole, value.end + 1};
}

// From the attribute's value on: `"/>`.
Element valueElement(const char* p, const char* end)
{
    const Element value = attributeValue(p, end);
    if (value.kind != Element::whole)
        return value;
    const Match closed = matchAt(value.end, end, emptyEnd);
    if (closed != Match::yes)
        return incompleteOr(closed);
    return {Element::whole, value.end + emptyEnd.size()};
}

// From the attribute's value on: `">`, the text, `</row>`.
Element rowElement(const char* p, const char* end)
{
    const Element value = attributeValue(p, end);
    if (value.kind != Element::whole)
        return value;
    const char* startTagEnd = value.end;
    if (startTagEnd == end)
        return {Element::incomplete};
    if (*startTagEnd != '>')
        return {Element::unexpected};
    const char* text = startTagEnd + 1;
    if (text == end)
        return {Element::incomplete};
    const char* textEnd = text;
    if (*text != '<') {
        const UnchangedText scanned = scanText(text, end);
        if (!scanned.end)
            return {Element::incomplete};
        if (!scanned.unchanged)
            return {Element::unexpected};
        textEnd = scanned.end;
    }
    const Match closed = matchAt(textEnd, end, rowEnd);
    if (closed != Match::yes)
        return incompleteOr(closed);
    if (text == textEnd)
        return {Element::emptyRow, textEnd + rowEnd.size(), startTagEnd};
    return {Element::whole, textEnd + rowEnd.size()};
}

Element elementAt(const char* p, const char* end)
{
    if (p == end)
        return {Element::incomplete};
    Match match = matchAt(p, end, rowStart);
    if (match == Match::yes)
        return rowElement(p + rowStart.size(), end);
    if (match == Match::partly)
        return {Element::incomplete};
    match = matchAt(p, end, valueStart);
    if (match == Match::yes)
        return valueElement(p + valueStart.size(), end);
    if (match == Match::partly)
        return {Element::incomplete};
    match = matchAt(p, end, samplesEnd);
    if (match == Match::yes)
        return {Element::endOfSamples, p + samplesEnd.size()};
    return incompleteOr(match);
}

} // namespace

LogFileCopy::LogFileCopy(CompactText& out, XmlFileReader& reader)
    : out(out), reader(reader), general(out.writer, reader)
{}

bool LogFileCopy::open(const boost::filesystem::path& file)
{
    const bool opened = reader.open(file);
    stage = opened ? Stage::head : Stage::none;
    return opened;
}

bool LogFileCopy::copyNext()
{
    for (;;) {
        switch (stage) {
        case Stage::none: return false;
        case Stage::general:
            if (general.copyNext())
                return true;
            stage = Stage::none;
            return false;
        default: break;
        }
        switch (copyElements()) {
        case Progress::copied: return true;
        case Progress::needsMore:
            if (reader.file().readMore())
                break;
            if (stage == Stage::after) {
                reader.close();
                stage = Stage::none;
                return false;
            }
            // Torn off, cut short, or longer than the buffer.
            handOver();
            break;
        case Progress::unexpected: handOver(); break;
        }
    }
}

// Copies the whole elements at the front of the buffer, and reads them.
LogFileCopy::Progress LogFileCopy::copyElements()
{
    StickyEndBuffer& file = reader.file();
    const std::string_view bytes = file.unread();
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    const char* copied = p; // the end of what has been copied
    Progress progress = Progress::needsMore;
    if (stage == Stage::head) {
        const Match match = matchAt(p, end, head);
        if (match != Match::yes)
            return match == Match::partly ? Progress::needsMore : Progress::unexpected;
        // `<samples>` is written with the first element after it, as the general copy holds
        // it back until then.
        const char* first = skipSpace(p + head.size(), end);
        const Element element = elementAt(first, end);
        if (element.kind == Element::incomplete)
            return Progress::needsMore;
        if (element.kind == Element::unexpected)
            return Progress::unexpected;
        out.writer.writeStartTag(movra::xml::tag(logfile::samples));
        if (element.kind == Element::endOfSamples) {
            out.writer.writeEndTag();
            stage = Stage::after;
            copied = p = element.end;
        } else {
            // An empty text closes the start tag and, in compact layout, leaves nothing
            // pending: what follows may be appended as it is. The element itself is taken
            // below with the others.
            out.writer.writeText(movra::xml::text(std::string()));
            stage = Stage::inside;
            copied = p = first;
        }
        progress = Progress::copied;
    }
    while (stage == Stage::inside) {
        p = skipSpace(p, end);
        const Element element = elementAt(p, end);
        if (element.kind == Element::incomplete)
            break;
        if (element.kind == Element::unexpected) {
            file.skip(static_cast<std::size_t>(copied - bytes.data()));
            return Progress::unexpected;
        }
        if (element.kind == Element::endOfSamples) {
            out.writer.writeEndTag();
            stage = Stage::after;
        } else if (element.kind == Element::emptyRow) {
            out.text.append(p, static_cast<std::size_t>(element.startTagEnd - p));
            out.text.append(emptyEnd);
        } else {
            out.text.append(p, static_cast<std::size_t>(element.end - p));
        }
        copied = p = element.end;
        progress = Progress::copied;
    }
    if (stage == Stage::after) {
        // Only space may follow, up to the end of the file.
        copied = p = skipSpace(p, end);
        if (p != end)
            progress = Progress::unexpected;
    }
    file.skip(static_cast<std::size_t>(copied - bytes.data()));
    return progress;
}

void LogFileCopy::handOver()
{
    // In front of what is left, the reader is given the declaration and the start tag of
    // what has been written open; before `<samples>` was written, nothing has been read and
    // the general copy reads the file from its start.
    StickyEndBuffer& file = reader.file();
    int written = 0;
    if (stage == Stage::inside) {
        file.putBack(head);
        written = 1;
    } else if (stage == Stage::after) {
        file.putBack(declaration);
    }
    stage = Stage::general;
    general.resume(written);
}
