#pragma once

#include <ostream>
#include <string>

#include "movra/xml/node.h"
#include "movra/xml/oxmlbasestream.h"

namespace movra {
namespace xml {

// Push writer over a std::ostream. Indented layout puts one element on a line,
// two blanks a level; compact layout writes no line breaks at all. With inlineText
// a text follows its start tag directly and the end tag stays on the same line.
// The writer checks no call order and never closes what the caller left open.
// Whatever bytes a text, an attribute value or the body of a comment, CDATA section or
// instruction holds, the document stays well formed: the control bytes that XML 1.0 cannot
// carry are replaced (chars.h). Names are written as they are.
class oxmlstream : public oxmlbasestream {
public:
    oxmlstream(std::ostream& output, bool compact);
    ~oxmlstream() override;

    oxmlstream& write(const node* n) override;
    void flush() override;

    oxmlstream& writeDeclaration(const document& n);
    oxmlstream& writeStartTag(const tag& n);
    oxmlstream& writeAttribute(const attribute& n);
    oxmlstream& writeText(const text& n);
    oxmlstream& writeCData(const cdata& n);
    oxmlstream& writeInstruction(const instruction& n);
    oxmlstream& writeComment(const comment& n);
    oxmlstream& writeEndTag();
    oxmlstream& writeEndTag(const endtag& n);
    oxmlstream& writeEndDocument();
    oxmlstream& writeEndDocument(const enddocument& n);

    // Both flags may be changed between calls; a change applies from the next call.
    bool compact;
    bool inlineText = false;

private:
    void closePending();
    void indent(int depth);
    void writeMarkup(const char* open, const std::string& body, const char* close);
    void writeEscaped(const std::string& s, bool inAttribute);
    void put(const char* s, std::size_t n) { output.write(s, static_cast<std::streamsize>(n)); }
    void put(const std::string& s) { put(s.data(), s.size()); }
    void put(char c) { output.put(c); }

    std::ostream& output;
};

} // namespace xml
} // namespace movra
