#pragma once

#include <boost/filesystem/path.hpp>

#include <string>

// A `file` or `directory` option value completed against the base folder: an empty or
// absolute value stays as it is, a relative one is appended to the base folder. Throws
// std::runtime_error for a relative value when the base folder is not absolute itself, since
// the result would then depend on the working folder.
std::string completeOptionPath(const std::string& value, const boost::filesystem::path& base);
