/*
 * Checks names that arrive from outside, and entries of the log folder, so that only real folders
 * directly inside the log folder count as measurement folders.
 */
#include "MeasurementFolderName.h"

#include <boost/filesystem/operations.hpp>

#include <boost/system/error_code.hpp>

namespace {

bool isRealFolder(const boost::filesystem::path& entry)
{
    boost::system::error_code error;
    // symlink_status does not follow a link, so a link to a folder gives false; on an error the
    // status is not a directory either, so a failure reads as no folder.
    return boost::filesystem::is_directory(boost::filesystem::symlink_status(entry, error));
}

} // namespace

bool isPlainFolderName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

std::optional<boost::filesystem::path> findMeasurementFolder(const boost::filesystem::path& base,
                                                             const std::string& name)
{
    if (!isPlainFolderName(name))
        return std::nullopt;
    boost::filesystem::path folder = base / name;
    if (!isRealFolder(folder))
        return std::nullopt;
    return folder;
}

bool isMeasurementFolder(const boost::filesystem::path& entry)
{
    return isRealFolder(entry) && boost::filesystem::exists(entry / "measurement.xml");
}
