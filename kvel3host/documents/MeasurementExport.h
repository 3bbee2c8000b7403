#ifndef KVEL3HOST_MEASUREMENTEXPORT_H
#define KVEL3HOST_MEASUREMENTEXPORT_H

#include <boost/filesystem/path.hpp>

namespace movra {
namespace xml {
class oxmlbasestream;
}
}  // namespace movra

// The body of the `.zdat` document of one measurement folder: `measurement`,
// `structure`, one `samples` per numbered log file from 0.log up to the first missing
// number, and `summary` ("?" values while the recording runs or when it broke off).
// Missing files are passed over; a file-system error while looking for a log file
// reaches the caller. The files are streamed, never read whole.
void exportMeasurement(movra::xml::oxmlbasestream& out, const boost::filesystem::path& folder);

#endif
