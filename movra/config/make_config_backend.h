#pragma once

#include "movra/config/config_backend.h"

#include <boost/filesystem/path.hpp>
#include <boost/shared_ptr.hpp>

#include <string>

namespace movra::config {

// "ini": an IniConfigBackend on the file at location (loaded at once); "reg": a
// RegistryConfigBackend below the key at location; any other type: an empty pointer.
boost::shared_ptr<ConfigBackend> makeConfigBackend(const std::string& type, const std::string& location);
boost::shared_ptr<ConfigBackend> makeConfigBackend(const std::string& type, const char* location);
boost::shared_ptr<ConfigBackend> makeConfigBackend(const std::string& type, const boost::filesystem::path& location);

} // namespace movra::config
