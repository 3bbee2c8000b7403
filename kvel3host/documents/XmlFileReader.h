#pragma once

#include "StickyEndBuffer.h"

#include "movra/xml/ixmlstream.h"

#include <boost/filesystem/path.hpp>

#include <istream>

// Reads the XML files of a measurement folder, one after the other, without whitespace
// normalisation, so that texts and attribute values keep their bytes (a recorded text with a
// run of blanks or a tab among them); white space between elements and before a text is
// still skipped. A file that is still growing is read up to the first end the reader
// meets, never beyond it. One reader and its buffers serve every file in turn, so reading
// many files costs no more memory than reading one.
class XmlFileReader {
public:
    // Reads no file until `open`.
    XmlFileReader();
    XmlFileReader(const XmlFileReader&) = delete;
    XmlFileReader& operator=(const XmlFileReader&) = delete;

    // Closes the file read so far and starts on `file`: the next node read is its
    // declaration. False when it cannot be opened; the reader then reads an empty input,
    // which is not an XML document.
    bool open(const boost::filesystem::path& file);
    // Closes the file; the reader reads an empty input until the next `open`.
    void close();

    movra::xml::ixmlbasestream& in() { return reader; }
    // The file's bytes, for a reader that scans them in place before `in` reads them (what
    // it has skipped, `in` does not see).
    StickyEndBuffer& file() { return buffer; }

private:
    StickyEndBuffer buffer;
    std::istream input;
    movra::xml::ixmlstream reader;
};
