#pragma once

#include <boost/filesystem/path.hpp>

#include <memory>

namespace movra {
namespace xml {
class ixmlbasestream;
class oxmlbasestream;
} // namespace xml
} // namespace movra

class XmlFileReader;

// Copies the nodes of one XML document, without its declaration and end, into the
// caller's writer, in the writer's layout. Never fails: a document that is not XML
// copies nothing, and one that breaks off (a log file still being written, or cut
// short) is copied up to the break with its open elements closed.
//
// Nodes go to the writer only up to the last end tag read; what follows it is held back
// until the next end tag. So an element without child elements (a row, a value, a data
// point) comes out whole or not at all, and a row that the recorder is still writing
// never comes out torn. At most the nodes between two end tags are held, so memory stays
// flat in the size of the document.
//
// Texts are copied as they are read, less the line break and indentation that an indented
// layout puts between a text and its end tag (movra/text/indent.h).
void copyXmlDocument(movra::xml::oxmlbasestream& out, movra::xml::ixmlbasestream& in);

// `copyXmlDocument` of a file read as XmlFileReader reads it, its texts keeping their
// bytes; a file that cannot be opened copies nothing. A file that is still growing is read
// up to the first end the reader meets, never beyond it.
void copyXmlFile(movra::xml::oxmlbasestream& out, const boost::filesystem::path& file);

// `copyXmlFile` a node at a time, for a caller that sends the copy as it grows: each
// copyNext reads one node and passes on what it releases. One copy serves a sequence of
// files, read with the same reader, so its memory does not grow with their number. `out`
// and `reader` must outlive the copy; the reader is the copy's while a file is being
// copied, and the caller's again once copyNext has returned false.
class XmlFileCopy {
public:
    // Copies nothing until `open`.
    XmlFileCopy(movra::xml::oxmlbasestream& out, XmlFileReader& reader);
    ~XmlFileCopy();
    XmlFileCopy(const XmlFileCopy&) = delete;
    XmlFileCopy& operator=(const XmlFileCopy&) = delete;

    // Starts the copy of `file`; a file that cannot be opened copies nothing (false). What
    // is left of a copy before is passed over, the elements it had opened closed.
    bool open(const boost::filesystem::path& file);
    // Takes over a file that another copy has begun with the same reader and writer: the
    // reader stands at a declaration and then the start tags of the `written` elements that
    // the other copy has written and left open, innermost last. They are closed at the end
    // as if this copy had opened them.
    void resume(int written);
    // False once the copy is complete, its open elements closed and its file closed; never
    // fails.
    bool copyNext();

private:
    class Document;
    XmlFileReader& reader;
    std::unique_ptr<Document> copy;
};
