#pragma once

#include <boost/filesystem/path.hpp>

#include <optional>
#include <string>

// Whether a name that arrives from outside can only name an entry directly inside a
// folder: not empty, not "." or "..", and free of "/", "\" and NUL.
bool isPlainFolderName(const std::string& name);

// The measurement folder that a name from a request (a download, a delete) gives inside
// the log folder `base`: the name must pass `isPlainFolderName` and name a real folder
// there, not a symbolic link that could lead elsewhere. Anything else is no folder.
std::optional<boost::filesystem::path> findMeasurementFolder(const boost::filesystem::path& base,
                                                             const std::string& name);

// Whether an entry of the log folder is a measurement folder: a real folder (not a
// symbolic link) that holds `measurement.xml`.
bool isMeasurementFolder(const boost::filesystem::path& entry);
