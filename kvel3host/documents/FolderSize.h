#pragma once

#include <boost/filesystem/path.hpp>

#include <cstdint>

// The total size in bytes of the plain files directly in the folder. An entry whose size
// cannot be taken (a subfolder, a file that vanished) is named on standard output with
// the error and adds nothing. Fails only when the folder cannot be listed.
std::uint64_t folderSize(const boost::filesystem::path& folder);
