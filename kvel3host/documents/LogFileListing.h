#pragma once

#include <boost/filesystem/path.hpp>

namespace movra {
namespace xml {
class oxmlbasestream;
}
} // namespace movra

// The element `directory`: one `logfiles` element (name, size in bytes, the copied
// `measurement` and the loaded `summary`) for each measurement folder directly in the
// base folder, in byte order of the names, which for measurement folders is the order of
// their start times. An entry that cannot be examined is named on standard output and
// passed over. A base folder that cannot be listed fails with the file-system error
// after the start tag has been written.
void writeLogFiles(movra::xml::oxmlbasestream& out, const boost::filesystem::path& base);
