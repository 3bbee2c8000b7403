#pragma once

#include "movra/config/config_backend.h"
#include "movra/config/ini_format.h"

#include <boost/filesystem/path.hpp>

#include <string>
#include <vector>

namespace movra::config {

// The whole store in memory, loaded from an ini file at construction and written back by
// flush when it has changed. A missing or unreadable file gives an empty store. A file that
// cannot be written stays as it was, the store stays changed, and flush throws
// std::system_error ("cannot save <file>: <reason>"), so that a change is never taken for
// saved when it is not.
//
// A path is split at its last "/" into section and key ("services/meas1/port" is key "port"
// of section "services/meas1"); a path without "/" names a key of the section "".
// getValue, removeValue and listValues create what they look up, so callers that must not
// create entries ask hasValue first.
//
// Names and values holding CR, LF or NUL cannot be written to the file without forging
// other lines, so no operation stores them: such a change is ignored.
//
// No lock: callers serialise access to a shared back end.
class IniConfigBackend : public ConfigBackend {
public:
    explicit IniConfigBackend(const std::string& fileName);
    explicit IniConfigBackend(const char* fileName);
    explicit IniConfigBackend(const boost::filesystem::path& fileName);
    // Does not save: call flush to keep changes.
    ~IniConfigBackend() override = default;

    void setValue(const std::string& path, const std::string& value) override;
    std::string getValue(const std::string& path) override;
    bool hasValue(const std::string& path) override;
    void createValue(const std::string& path) override;
    void removeValue(const std::string& path) override;
    void flush() override;
    bool changed() override;
    void markUnchanged() override;
    std::vector<std::string> listSections(const std::string& path) override;
    std::vector<std::string> listValues(const std::string& path) override;

private:
    void load();

    IniSections sections_;
    bool dirty_ = false;
    std::string fileName_;
};

} // namespace movra::config
