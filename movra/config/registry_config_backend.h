#pragma once

#include "movra/config/config_backend.h"

#include <boost/filesystem/path.hpp>

#include <string>
#include <vector>

namespace movra::config {

// The store mapped onto registry keys and values below a base key ("HKLM\SOFTWARE\ombrel").
// A path is appended to the base with a backslash ("/" stays as it is); for a value the
// result is split at its last backslash into key and value name. Holds nothing itself:
// every operation opens the key it needs and closes it again. Lets RegistryError pass,
// except from hasValue. removeValue deletes nothing: it only checks that the key exists.
class RegistryConfigBackend : public ConfigBackend {
public:
    explicit RegistryConfigBackend(const std::string& basePath);
    explicit RegistryConfigBackend(const char* basePath);
    explicit RegistryConfigBackend(const boost::filesystem::path& basePath);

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
    std::string fullPath(const std::string& path) const;

    std::string basePath_;
};

} // namespace movra::config
