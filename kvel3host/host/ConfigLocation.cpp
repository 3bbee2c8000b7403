/*
 * Finds the configuration folder and holds the one shared server configuration, opened from
 * server.ini on first use, flushed at exit, and guarded by a process-wide mutex.
 */
#include "ConfigLocation.h"

#include "HostTrace.h"

#include "movra/config/atomic_file.h"
#include "movra/config/make_config_backend.h"

#include <boost/filesystem/operations.hpp>

#include <cstdlib>
#include <exception>
#include <iostream>

std::string getCommonAppDataPath()
{
    const char* configured = std::getenv("KVEL3_COMMON_APPDATA");
    // An unset variable and an empty one both fall back to /var/lib.
    const boost::filesystem::path folder(configured != nullptr && *configured != '\0' ? configured : "/var/lib");
    boost::system::error_code error;
    // A failed directory check also tries creation; if that fails the empty result makes the
    // configuration folder the relative path "ombrel/kvel3".
    if (!boost::filesystem::is_directory(folder, error)) {
        boost::filesystem::create_directories(folder, error);
        if (error)
            return std::string();
    }
    return folder.string();
}

boost::filesystem::path& getConfigDirectory()
{
    // Computed once; later changes are made through the returned reference.
    static boost::filesystem::path folder = boost::filesystem::path(getCommonAppDataPath()) / "ombrel" / "kvel3";
    return folder;
}

namespace {

// server.ini in the configuration folder of this moment, once the temporary files of saves
// that a kill broke off are cleared away.
boost::shared_ptr<movra::config::ConfigBackend> openServerConfig()
{
    const boost::filesystem::path file = getConfigDirectory() / "server.ini";
    for (const std::string& name : movra::config::removeStaleTemporaries(file.string()))
        traceStaleTemporaryRemoved(std::cerr, name);
    return movra::config::makeConfigBackend("ini", file);
}

} // namespace

boost::shared_ptr<movra::config::ConfigBackend>& getServerConfig()
{
    static boost::shared_ptr<movra::config::ConfigBackend> config = openServerConfig();
    // Registered only once the pointer is made, so that the flush runs before its destruction.
    static const bool flushAtExit = (std::atexit(releaseServerConfig), true);
    (void)flushAtExit;
    return config;
}

std::mutex& serverConfigMutex()
{
    static std::mutex mutex;
    return mutex;
}

void releaseServerConfig()
{
    boost::shared_ptr<movra::config::ConfigBackend>& config = getServerConfig();
    // A second call finds the pointer reset and does nothing; a failed flush is only traced, and
    // the configuration is released anyway.
    if (config) {
        try {
            config->flush();
        } catch (const std::exception& e) {
            traceConfigNotSaved(std::cerr, e.what());
        }
        config.reset();
    }
}
