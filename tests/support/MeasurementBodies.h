#pragma once

#include "documents/CompactText.h"
#include "documents/MeasurementExport.h"
#include "movra/xml/nodewriter.h"

#include "movra/xml/node.h"

#include <boost/filesystem/path.hpp>

#include <string>

// The zdat body of a measurement folder as the download writes it, its log files copied by
// the copy specialised for their layout.
inline std::string downloadedBody(const boost::filesystem::path& folder)
{
    CompactText out;
    MeasurementExport body(out, folder);
    while (body.writeNext()) {}
    return out.text;
}

// The same body with every file through the XML reader and writer.
inline std::string generalBody(const boost::filesystem::path& folder)
{
    CompactText out;
    exportMeasurement(out.writer, folder);
    return out.text;
}

// The whole zdat document of the folder, written at once with the general copy.
inline std::string wholeZdatDocument(const boost::filesystem::path& folder)
{
    CompactText out;
    out.writer.writeDeclaration(movra::xml::document());
    movra::xml::NodeWriter(out.writer).start("zdat").attribute("version", "2.1");
    exportMeasurement(out.writer, folder);
    movra::xml::NodeWriter(out.writer).end();
    out.writer.writeEndDocument();
    return out.text;
}
