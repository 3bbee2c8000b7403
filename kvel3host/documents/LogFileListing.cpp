/*
 * Writes the `directory` element that lists the measurement folders of a log folder. writeLogFiles
 * reads every name first and sorts them. It then hands each one to writeEntry inside its own try,
 * so an entry that fails is traced to standard output and skipped while the rest still appear.
 * writeEntry checks that the entry is a measurement folder and takes its size and summary. Only
 * after that does it write the `logfiles` element with the copied measurement.xml.
 */
#include "LogFileListing.h"

#include "DocumentsTrace.h"
#include "FolderSize.h"
#include "MeasurementFolderName.h"
#include "Summary.h"
#include "XmlCopy.h"

#include "movra/xml/node.h"
#include "movra/xml/oxmlbasestream.h"

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

namespace {

void writeStartTag(movra::xml::oxmlbasestream& out, const char* name)
{
    const movra::xml::tag start(name);
    out.write(&start);
}

void writeEndTag(movra::xml::oxmlbasestream& out)
{
    const movra::xml::endtag end;
    out.write(&end);
}

// Everything that can fail is taken before the element is begun, so an entry that
// fails leaves no half-written element behind.
void writeEntry(movra::xml::oxmlbasestream& out, const boost::filesystem::path& entry, const std::string& name)
{
    if (!isMeasurementFolder(entry))
        return;
    const std::uint64_t size = folderSize(entry);
    Summary summary;
    summary.load(entry);
    writeStartTag(out, "logfiles");
    const movra::xml::attribute nameAttribute("name", name);
    out.write(&nameAttribute);
    const movra::xml::attribute sizeAttribute("size", std::to_string(size));
    out.write(&sizeAttribute);
    copyXmlFile(out, entry / "measurement.xml");
    summary.write(out);
    writeEndTag(out);
}

} // namespace

void writeLogFiles(movra::xml::oxmlbasestream& out, const boost::filesystem::path& base)
{
    writeStartTag(out, "directory");
    std::vector<std::string> names;
    // The iterator throws on a folder that cannot be listed, and the `directory` start tag is
    // already out by then. Names are gathered in full so the sort sees them all.
    for (boost::filesystem::directory_iterator it(base), end; it != end; ++it)
        names.push_back(it->path().filename().string());
    // Plain std::string comparison goes character by character, so "10" sorts before "9"; only
    // names of equal length and layout sort by their numbers.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        try {
            writeEntry(out, base / name, name);
        } catch (const std::exception& e) {
            traceEntryFailed(std::cout, name, e.what());
        } catch (...) {
            traceEntryFailedUnknown(std::cout, name);
        }
    }
    writeEndTag(out);
}
