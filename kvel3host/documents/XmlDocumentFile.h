#pragma once

#include "movra/xml/node.h"
#include "movra/xml/oxmlstream.h"

#include <boost/filesystem/path.hpp>

#include <fstream>

// Writes a small document of a measurement folder: `body` runs on an indented writer over the
// file, between the declaration and the end of the document. A file that cannot be created is
// left out, as the folder's readers take a missing document for an unfinished recording.
template <typename Body>
void writeXmlDocumentFile(const boost::filesystem::path& file, Body body)
{
    std::ofstream stream(file.string(), std::ios::binary | std::ios::trunc);
    if (!stream.is_open())
        return;
    movra::xml::oxmlstream out(stream, false);
    out.writeDeclaration(movra::xml::document());
    body(out);
    out.writeEndDocument();
}
