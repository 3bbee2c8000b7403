/*
 * Keeps the whole ini file in memory as IniSections. The constructor loads it through parseIni;
 * the access methods work on the map and set dirty_ on a change; flush writes formatIni of the map
 * with replaceFileAtomically and clears dirty_ only when that succeeds. Paths are split at their
 * last '/' into section and key. Text holding CR, LF or NUL is refused on writes and kept out of
 * the map on lookups.
 */
#include "movra/config/ini_config_backend.h"

#include "movra/config/atomic_file.h"
#include "movra/config/split_at_last.h"

#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace movra::config {

namespace {

// Section and key of a path.
std::pair<std::string, std::string> splitPath(const std::string& path)
{
    return splitAtLast(path, '/');
}

// A line end or NUL in a name or value would let it write lines of its own into the file.
bool storable(const std::string& text)
{
    // The length 3 is needed: built from a plain literal, the string would end at the NUL and
    // leave it out of the set.
    return text.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

} // namespace

IniConfigBackend::IniConfigBackend(const std::string& fileName) : fileName_(fileName)
{
    load();
}

IniConfigBackend::IniConfigBackend(const char* fileName) : IniConfigBackend(std::string(fileName)) {}

IniConfigBackend::IniConfigBackend(const boost::filesystem::path& fileName) : IniConfigBackend(fileName.string()) {}

void IniConfigBackend::load()
{
    // Cleared first, so a file that cannot be opened leaves an empty store.
    sections_.clear();
    // The store starts unchanged whatever was read, so flush writes nothing until something is
    // changed.
    const int fd = ::open(fileName_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    // A read error ends the file: what came before it counts.
    std::string text;
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    sections_ = parseIni(text);
}

void IniConfigBackend::setValue(const std::string& path, const std::string& value)
{
    // A refused change leaves everything as it was, dirty_ included.
    if (!storable(path) || !storable(value))
        return;
    const auto [section, key] = splitPath(path);
    sections_[section][key] = value;
    dirty_ = true;
}

std::string IniConfigBackend::getValue(const std::string& path)
{
    const auto [section, key] = splitPath(path);
    // For a path that setValue would never store, the lookup uses find rather than operator[], so
    // no section or key holding CR, LF or NUL enters the map and from there the file. A storable
    // missing path gets an empty entry through operator[].
    if (!storable(path)) {
        const auto s = sections_.find(section);
        if (s == sections_.end())
            return std::string();
        const auto k = s->second.find(key);
        return k == s->second.end() ? std::string() : k->second;
    }
    return sections_[section][key];
}

bool IniConfigBackend::hasValue(const std::string& path)
{
    const auto [section, key] = splitPath(path);
    const auto s = sections_.find(section);
    return s != sections_.end() && s->second.count(key) != 0;
}

void IniConfigBackend::createValue(const std::string& path)
{
    if (!storable(path))
        return;
    const auto [section, key] = splitPath(path);
    // emplace keeps an existing value, so creating a key that is already set leaves its value;
    // dirty_ is set in both cases.
    sections_[section].emplace(key, std::string());
    dirty_ = true;
}

void IniConfigBackend::removeValue(const std::string& path)
{
    const auto [section, key] = splitPath(path);
    // For a storable section, operator[] may create the section, and dirty_ is set whether or not
    // a key was erased; for any other section, dirty_ is set only when a key really went.
    if (storable(section)) {
        sections_[section].erase(key);
        dirty_ = true;
        return;
    }
    const auto s = sections_.find(section);
    if (s != sections_.end() && s->second.erase(key) != 0)
        dirty_ = true;
}

void IniConfigBackend::flush()
{
    if (!dirty_)
        return;
    // On failure it throws before dirty_ is cleared, so the store stays changed and a later flush
    // tries again.
    if (const std::error_code error = replaceFileAtomically(fileName_, formatIni(sections_)))
        throw std::system_error(error, "cannot save " + fileName_);
    dirty_ = false;
}

bool IniConfigBackend::changed()
{
    return dirty_;
}

void IniConfigBackend::markUnchanged()
{
    dirty_ = false;
}

std::vector<std::string> IniConfigBackend::listSections(const std::string& path)
{
    // lower_bound finds the first name not below the prefix, and map order keeps every name with
    // that prefix together after it. For path "services" with sections "services/meas1" and
    // "services/meas1/x", the result is "meas1" and "meas1/x": deeper sections are listed too.
    const std::string prefix = path + "/";
    std::vector<std::string> names;
    for (auto s = sections_.lower_bound(prefix);
         s != sections_.end() && s->first.compare(0, prefix.size(), prefix) == 0; ++s)
        names.push_back(s->first.substr(prefix.size()));
    return names;
}

std::vector<std::string> IniConfigBackend::listValues(const std::string& path)
{
    std::vector<std::string> keys;
    // For a storable path, try_emplace adds an empty section when there is none, as getValue does
    // for keys.
    const auto s = storable(path) ? sections_.try_emplace(path).first : sections_.find(path);
    if (s == sections_.end())
        return keys;
    for (const auto& entry : s->second)
        keys.push_back(entry.first);
    return keys;
}

} // namespace movra::config
