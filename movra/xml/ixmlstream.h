#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <string>

#include "movra/xml/ixmlbasestream.h"
#include "movra/xml/node.h"

namespace movra {
namespace xml {

// Reader of the system's XML subset over a std::istream: a mandatory declaration,
// elements, attributes, character data with the five predefined entities, CDATA,
// comments and processing instructions. Bytes pass through unconverted.
//
// The input is taken from the stream buffer in chunks of what it has available, so
// the stream itself may stand ahead of the reader; `position` gives the reader's own
// offset.
class ixmlstream : public ixmlbasestream {
public:
    explicit ixmlstream(std::istream& input);
    ~ixmlstream() override;

    node* read() override;
    // As the base's reset, and what was taken from the stream buffer but not yet read is
    // dropped. Kept: normalizeWhitespace, the buffers, and the character classes (from the
    // stream's locale when the reader was made), so one reader serves a sequence of
    // documents without allocating again. The new document is read from wherever the
    // stream buffer then stands.
    void reset() override;
    // Offset in the input of the next unread character (-1 when the input cannot tell).
    std::istream::pos_type position() const;

    // Bytes of the document read so far, counted from where the stream buffer stood when the
    // reader was made or reset: once the input has run out, the document's whole size.
    std::int64_t offset() const { return taken - (end - next); }
    // After a failure: whether it came from the input running out while everything read was
    // still sound, anywhere in the markup or between nodes. A document cut short fails this way;
    // so does one whose input ends inside a name, for no node is made of a name that may be
    // cut. One that is broken does not, even where the reader then ran on to the end of input:
    // a comment, CDATA section, processing instruction or attribute value that took in markup,
    // or an entity reference whose name is no name.
    bool cutShort() const { return ended && brokenFrom < 0; }
    // After a failure: the offset where the construct began that it is about: the one that
    // broke the document, when the failure names one, else the node being read.
    std::int64_t failedAt() const { return brokenFrom >= 0 ? brokenFrom : nodeStart; }
    // The offset where the node last read began.
    std::int64_t nodeOffset() const { return nodeStart; }

    // Collapse runs of blanks, tabs and line feeds in character data and attribute
    // values into one blank and drop them at both ends.
    bool normalizeWhitespace = true;

private:
    [[noreturn]] void fail(const char* reason);
    // Fails for the construct that begins at offset from and broke the document.
    [[noreturn]] void failFrom(std::int64_t from, const char* reason);
    node* readDeclaration();
    node* readContent();
    node* readInsideTag();

    bool refill();
    int peekChar() { return (next != end || refill()) ? *next : -1; }
    int getChar() { return (next != end || refill()) ? *next++ : -1; }
    void skipWhitespace();
    void readName(std::string& name);
    bool readAttribute(std::string& name, std::string& value);
    void readData(std::string& data, unsigned char delimiter);
    void appendEntity(std::string& data);
    void readUntil(std::string& data, const char* terminator);
    void readComment(std::string& data);
    [[noreturn]] void failInComment(const std::string& text);

    std::istream& input;
    unsigned char charClass[256];
    std::unique_ptr<unsigned char[]> buffer;
    const unsigned char* next = nullptr;
    const unsigned char* end = nullptr;
    std::int64_t taken = 0;       // bytes taken into the buffer since the document began
    std::int64_t nodeStart = 0;   // offset of the node being read
    std::int64_t brokenFrom = -1; // offset of the construct that broke the document
    bool ended = false;           // the last refill found no more input
    bool nodeCut = false;         // the end of input came before the end of the last node
    // Scratch strings whose capacity is kept from node to node.
    std::string name;
    std::string value;
    std::string data;
    std::string entity;
};

} // namespace xml
} // namespace movra
