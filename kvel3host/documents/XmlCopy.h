#pragma once

#include <boost/filesystem/path.hpp>

#include <memory>

namespace movra {
namespace xml {
class ixmlbasestream;
class oxmlbasestream;
} // namespace xml
} // namespace movra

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
void copyXmlDocument(movra::xml::oxmlbasestream& out, movra::xml::ixmlbasestream& in);

// `copyXmlDocument` of a file read with whitespace normalisation; a file that cannot
// be opened copies nothing. A file that is still growing is read up to the first end
// the reader meets, never beyond it.
void copyXmlFile(movra::xml::oxmlbasestream& out, const boost::filesystem::path& file);

// `copyXmlFile` a node at a time, for a caller that sends the copy as it grows: each
// copyNext reads one node and passes on what it releases. The file stays open until the
// copy is destroyed; `out` must outlive it.
class XmlFileCopy {
public:
    XmlFileCopy(movra::xml::oxmlbasestream& out, const boost::filesystem::path& file);
    ~XmlFileCopy();
    XmlFileCopy(const XmlFileCopy&) = delete;
    XmlFileCopy& operator=(const XmlFileCopy&) = delete;

    // False once the copy is complete, its open elements closed; never fails.
    bool copyNext();

private:
    struct Reader;
    std::unique_ptr<Reader> reader;
};
