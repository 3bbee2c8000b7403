/*
 * Picks a ConfigBackend by type name. "ini" and "reg" build the matching back end on location, and
 * any other name gives an empty pointer that the caller must check. The char* and path overloads
 * convert location and forward to the string one.
 */
#include "movra/config/make_config_backend.h"

#include "movra/config/ini_config_backend.h"
#include "movra/config/registry_config_backend.h"

namespace movra::config {

boost::shared_ptr<ConfigBackend> makeConfigBackend(const std::string& type, const std::string& location)
{
    // The type is compared exactly and case-sensitively, so "INI" gives an empty pointer. The ini
    // back end reads its file here, at construction.
    if (type == "ini")
        return boost::shared_ptr<ConfigBackend>(new IniConfigBackend(location));
    if (type == "reg")
        return boost::shared_ptr<ConfigBackend>(new RegistryConfigBackend(location));
    return boost::shared_ptr<ConfigBackend>();
}

boost::shared_ptr<ConfigBackend> makeConfigBackend(const std::string& type, const char* location)
{
    return makeConfigBackend(type, std::string(location));
}

boost::shared_ptr<ConfigBackend> makeConfigBackend(const std::string& type, const boost::filesystem::path& location)
{
    return makeConfigBackend(type, location.string());
}

} // namespace movra::config
