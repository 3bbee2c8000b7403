/*
 * Maps ConfigBackend paths onto RegistryKey. fullPath joins a path to basePath_ with a backslash,
 * and each operation opens a RegistryKey, uses it once and drops it. For value paths the key is
 * the part before the last backslash. Nothing is cached, so changes go to the key store at once
 * and flush, changed and markUnchanged have nothing to do.
 */
#include "movra/config/registry_config_backend.h"

#include "movra/config/registry_error.h"
#include "movra/config/registry_key.h"
#include "movra/config/split_at_last.h"

#include <utility>

namespace movra::config {

namespace {

// Key path and value name of a full value path.
std::pair<std::string, std::string> splitValuePath(const std::string& fullPath)
{
    // Only a backslash separates here. With base "HKLM\SOFTWARE\x", path "services/meas1" gives
    // key "HKLM\SOFTWARE\x" and value name "services/meas1".
    return splitAtLast(fullPath, '\\');
}

} // namespace

RegistryConfigBackend::RegistryConfigBackend(const std::string& basePath) : basePath_(basePath) {}

RegistryConfigBackend::RegistryConfigBackend(const char* basePath) : basePath_(basePath) {}

RegistryConfigBackend::RegistryConfigBackend(const boost::filesystem::path& basePath) : basePath_(basePath.string()) {}

std::string RegistryConfigBackend::fullPath(const std::string& path) const
{
    // The empty path stands for the base key itself, so listSections("") lists the base key's
    // subkeys.
    return path.empty() ? basePath_ : basePath_ + "\\" + path;
}

void RegistryConfigBackend::setValue(const std::string& path, const std::string& value)
{
    const auto [key, name] = splitValuePath(fullPath(path));
    // Opened writable and with create, so missing key folders along the path are made before the
    // value is written.
    RegistryKey(key, false, true).setValue(name, value);
}

std::string RegistryConfigBackend::getValue(const std::string& path)
{
    const auto [key, name] = splitValuePath(fullPath(path));
    // Read-only and without create: a missing key throws "unable to open key" before any value is
    // looked at.
    return RegistryKey(key, true, false).getValue(name);
}

bool RegistryConfigBackend::hasValue(const std::string& path)
{
    try {
        // Every RegistryError counts as absent: a missing key or an unreadable value as well as a
        // missing value.
        getValue(path);
        return true;
    } catch (const RegistryError&) {
        return false;
    }
}

void RegistryConfigBackend::createValue(const std::string& path)
{
    // Makes only the key. No value is written, so hasValue stays false until setValue stores one.
    RegistryKey(splitValuePath(fullPath(path)).first, true, true);
}

void RegistryConfigBackend::removeValue(const std::string& path)
{
    RegistryKey(splitValuePath(fullPath(path)).first, true, false);
}

void RegistryConfigBackend::flush() {}

// Every change is written at once: there is never anything left to save.
bool RegistryConfigBackend::changed()
{
    return false;
}

void RegistryConfigBackend::markUnchanged() {}

std::vector<std::string> RegistryConfigBackend::listSections(const std::string& path)
{
    // Section names are the direct subkeys of the key, in the order the key store gives them.
    return RegistryKey(fullPath(path), true, false).subKeys();
}

std::vector<std::string> RegistryConfigBackend::listValues(const std::string& path)
{
    return RegistryKey(fullPath(path), true, false).valueNames();
}

} // namespace movra::config
