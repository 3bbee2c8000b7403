/*
 * Formats nodes onto the output stream: write dispatches on the type code to one writer per kind,
 * and these writers share the base's state and openTags. A start tag leaves state 1, so attributes
 * can still follow before its `>`. Then either the next node's closePending or the end tag decides
 * how that tag is closed. Text leaves state 2 or 3, which decides whether the end tag starts a new
 * line or stays on the same one. openTags supplies each end tag's name and each line's indent
 * depth.
 */
#include "movra/xml/oxmlstream.h"

#include <algorithm>
#include <cstring>

#include "movra/xml/chars.h"
#include "movra/xml/writable.h"

namespace movra {
namespace xml {

oxmlstream::oxmlstream(std::ostream& output, bool compact) : compact(compact), output(output) {}

// Writes nothing: open elements and a pending `>` stay as they are.
oxmlstream::~oxmlstream() = default;

oxmlstream& oxmlstream::write(const node* n)
{
    if (!n)
        return *this;
    switch (n->type()) {
    case code::tag: return writeStartTag(*static_cast<const tag*>(n));
    case code::attribute: return writeAttribute(*static_cast<const attribute*>(n));
    case code::text: return writeText(*static_cast<const text*>(n));
    case code::cdata: return writeCData(*static_cast<const cdata*>(n));
    case code::instruction: return writeInstruction(*static_cast<const instruction*>(n));
    case code::comment: return writeComment(*static_cast<const comment*>(n));
    case code::document: return writeDeclaration(*static_cast<const document*>(n));
    case code::endtag: return writeEndTag();
    case code::enddocument: return writeEndDocument();
    // A writable node formats itself by calling back into this writer; the writer itself changes
    // no state here.
    case code::writable: static_cast<const writable*>(n)->write(*this); return *this;
    // Unknown type codes write nothing.
    default: return *this;
    }
}

void oxmlstream::flush()
{
    output.flush();
}

void oxmlstream::closePending()
{
    switch (state) {
    // The open start tag or declaration gets its `>`, followed by a line break unless compact.
    case 1:
        if (compact)
            put('>');
        else
            put(">\n", 2);
        break;
    // A pending text ends its line; compact layout writes nothing here.
    case 2:
    case 3:
        if (!compact)
            put('\n');
        break;
    default: break;
    }
    state = 0;
}

// Two blanks for each open element plus `depth` (0 before a node, -1 before an end tag).
void oxmlstream::indent(int depth)
{
    if (compact)
        return;
    static const char blanks[] = "                                                                ";
    constexpr std::size_t chunk = sizeof blanks - 1;
    // Example: three open tags and depth -1 give level 2, so four blanks; a level of zero or less
    // writes none.
    const long level = static_cast<long>(openTags.size()) + depth;
    std::size_t n = level > 0 ? static_cast<std::size_t>(level) * 2 : 0;
    // Long indents are written in pieces of the blanks string's length, with the remainder written
    // last.
    for (; n > chunk; n -= chunk)
        put(blanks, chunk);
    put(blanks, n);
}

// `&`, `<` and `>` are replaced everywhere, the double quote only inside attribute
// values. Control bytes that XML cannot carry (a device text or a folder name may hold any
// byte) become `controlReplacement`, so that every document stays well formed; every other
// byte passes unchanged.
void oxmlstream::writeEscaped(const std::string& s, bool inAttribute)
{
    // A one-byte string, so the control replacement goes through the same put as the entity texts.
    static const char controlText[] = {controlReplacement, '\0'};
    const char* p = s.data();
    const char* const end = p + s.size();
    // run marks the first byte not yet written, so each stretch of unchanged bytes takes one put,
    // not one per byte.
    const char* run = p;
    for (; p != end; ++p) {
        const char* replacement;
        switch (*p) {
        case '&': replacement = "&amp;"; break;
        case '<': replacement = "&lt;"; break;
        case '>': replacement = "&gt;"; break;
        case '"':
            if (!inAttribute)
                continue;
            replacement = "&quot;";
            break;
        default:
            if (!isForbiddenControl(*p))
                continue;
            replacement = controlText;
            break;
        }
        // Example: for `a<b` this writes `a`, then `&lt;`, and run moves past the `<`; the loop's
        // end writes `b`.
        put(run, static_cast<std::size_t>(p - run));
        put(replacement, std::strlen(replacement));
        run = p + 1;
    }
    put(run, static_cast<std::size_t>(end - run));
}

oxmlstream& oxmlstream::writeDeclaration(const document&)
{
    // The `>` is left off and state set to 1, so the next node's closePending adds it, with a line
    // break in indented layout.
    static const char declaration[] = "<?xml version=\"1.0\"?";
    put(declaration, sizeof declaration - 1);
    state = 1;
    return *this;
}

oxmlstream& oxmlstream::writeStartTag(const tag& n)
{
    closePending();
    // Indented before the push, so the tag sits at its parent's depth and its content one level
    // deeper.
    indent(0);
    put('<');
    put(n.name);
    // The matching end tag takes its name from here.
    openTags.push_back(n.name);
    state = 1;
    return *this;
}

oxmlstream& oxmlstream::writeAttribute(const attribute& n)
{
    // Attributes follow the open tag directly while state stays 1, before closePending writes the
    // `>`.
    put(' ');
    put(n.name);
    put("=\"", 2);
    writeEscaped(n.value, true);
    put('"');
    return *this;
}

oxmlstream& oxmlstream::writeText(const text& n)
{
    // Text follows its start tag on the same line; state 3 keeps the indented end tag on that
    // line, state 2 makes it break first.
    if (compact || inlineText) {
        if (state == 1)
            put('>');
        writeEscaped(n.content, false);
        state = inlineText ? 3 : 2;
        return *this;
    }
    // After state 2 nothing is added, so a second text in a row continues on the same line as the
    // first.
    if (state == 0) {
        indent(0);
    } else if (state == 1) {
        put(">\n", 2);
        indent(0);
    }
    writeEscaped(n.content, false);
    state = 2;
    return *this;
}

// CDATA sections, instructions and comments each start on a line of their own. Their bodies
// are not escaped, but lose the control bytes that XML cannot carry, as texts do.
void oxmlstream::writeMarkup(const char* open, const std::string& body, const char* close)
{
    closePending();
    indent(0);
    put(open, std::strlen(open));
    // Copies only when a byte needs replacing, so the usual body is written without allocating.
    if (holdsForbiddenControl(body)) {
        std::string cleaned = body;
        std::replace_if(cleaned.begin(), cleaned.end(), isForbiddenControl, controlReplacement);
        put(cleaned);
    } else {
        put(body);
    }
    put(close, std::strlen(close));
    state = 2;
}

oxmlstream& oxmlstream::writeCData(const cdata& n)
{
    writeMarkup("<![CDATA[", n.content, "]]>");
    return *this;
}

oxmlstream& oxmlstream::writeInstruction(const instruction& n)
{
    // Target and data are joined by one blank; empty data leaves just the target.
    writeMarkup("<?", n.data.empty() ? n.target : n.target + ' ' + n.data, "?>");
    return *this;
}

oxmlstream& oxmlstream::writeComment(const comment& n)
{
    writeMarkup("<!--", n.content, "-->");
    return *this;
}

oxmlstream& oxmlstream::writeEndTag()
{
    // Callers balance their tags; a surplus end tag has nothing to close.
    if (openTags.empty())
        return *this;
    const std::string& name = openTags.back();
    if (compact) {
        // An element with nothing written since its start tag becomes self-closing.
        if (state == 1) {
            put("/>", 2);
        } else {
            put("</", 2);
            put(name);
            put('>');
        }
    } else {
        switch (state) {
        // Nothing followed the start tag, so it becomes `<name/>`.
        case 1: put("/>\n", 3); break;
        // After a text: break the line and indent one level less, back to the element's own depth.
        case 2:
            put('\n');
            indent(-1);
            put("</", 2);
            put(name);
            put(">\n", 2);
            break;
        // Inline text: the end tag follows on the same line.
        case 3:
            put("</", 2);
            put(name);
            put(">\n", 2);
            break;
        // State 0: the previous node already ended its line.
        default:
            indent(-1);
            put("</", 2);
            put(name);
            put(">\n", 2);
            break;
        }
    }
    // Popped only after writing, so indent(-1) above still counts this element.
    openTags.pop_back();
    state = 0;
    return *this;
}

oxmlstream& oxmlstream::writeEndTag(const endtag&)
{
    return writeEndTag();
}

oxmlstream& oxmlstream::writeEndDocument()
{
    // Closes a pending start tag or text line but leaves open elements unclosed, then flushes.
    closePending();
    output.flush();
    return *this;
}

oxmlstream& oxmlstream::writeEndDocument(const enddocument&)
{
    return writeEndDocument();
}

} // namespace xml
} // namespace movra
