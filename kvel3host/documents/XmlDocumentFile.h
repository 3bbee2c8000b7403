#pragma once

#include "WholeWrites.h"

#include "movra/xml/node.h"
#include "movra/xml/oxmlstream.h"

#include <boost/filesystem/path.hpp>

#include <sstream>
#include <system_error>

// Writes a small document of a measurement folder: `body` runs on an indented writer, between
// the declaration and the end of the document, and the whole document goes to the file in one
// write. A document that cannot be written whole is left out, as the folder's readers take a
// missing document for an unfinished recording; the error is returned.
template <typename Body>
std::error_code writeXmlDocumentFile(const boost::filesystem::path& file, Body body)
{
    std::ostringstream text;
    {
        movra::xml::oxmlstream out(text, false);
        out.writeDeclaration(movra::xml::document());
        body(out);
        out.writeEndDocument();
    }
    return writeWholeFile(file, text.str());
}
