/*
 * Holds the plug-in registry: a map from name to create and destroy entries, guarded by a mutex
 * and reached only through registry(). FileService is entered when the registry is first made.
 */
#include "pion/PionPlugin.hpp"

#include "pion/plugins/FileService.hpp"

#include <map>
#include <mutex>
#include <utility>

namespace pion {

namespace {
struct Registry {
    std::mutex mutex;
    std::map<std::string, std::pair<PionPlugin::CreateFunction, PionPlugin::DestroyFunction>> entries;
};

// Made on first use, so a registration from another static initializer finds it whatever the
// initialization order.
Registry& registry()
{
    static Registry* instance = [] {
        auto* made = new Registry; // lives for the whole process: static registrations may come late
        // Entered before any addEntry can run, so a later "FileService" registration replaces it.
        made->entries["FileService"] = {
            []() -> net::WebService* { return pion_create_FileService(); },
            [](net::WebService* service) { pion_destroy_FileService(static_cast<plugins::FileService*>(service)); }};
        return made;
    }();
    return *instance;
}
} // namespace

void PionPlugin::addEntry(const std::string& name, CreateFunction create, DestroyFunction destroy)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.entries[name] = {std::move(create), std::move(destroy)};
}

bool PionPlugin::findStaticEntryPoint(const std::string& name, CreateFunction& create, DestroyFunction& destroy)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    const auto found = r.entries.find(name);
    if (found == r.entries.end())
        return false;
    // Copies are handed out, so the caller runs them after the lock is released.
    create = found->second.first;
    destroy = found->second.second;
    return true;
}

} // namespace pion
