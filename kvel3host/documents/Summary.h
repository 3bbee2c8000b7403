#pragma once

#include <boost/filesystem/path.hpp>

#include <string>
#include <system_error>

namespace movra {
namespace xml {
class oxmlbasestream;
}
} // namespace movra

class XmlFileReader;

// What a finished recording leaves in `summary.xml`: interval in milliseconds, samples
// done and the device's serial number. The numbers are kept as text so that a summary
// read back from disk can carry "?" in any field.
struct Summary {
    std::string interval;
    std::string samples;
    std::string serial;

    void setSerial(const std::string& text);
    void setInterval(int milliseconds);
    void setSamples(int count);

    // The element `summary`; `serial` is left out when empty.
    void write(movra::xml::oxmlbasestream& out) const;
    // Creates or truncates `summary.xml` in the folder (indented layout). A summary that
    // cannot be written whole is left out; the error is returned.
    std::error_code save(const boost::filesystem::path& folder) const;
    // Reads `summary.xml` of the folder. Never fails: a missing, running or broken
    // summary gives "?" in all three fields.
    void load(const boost::filesystem::path& folder);
    // The same with the caller's reader, which is left closed.
    void load(const boost::filesystem::path& folder, XmlFileReader& reader);
};
