#include "ConfigLocation.h"

#include "movra/config/make_config_backend.h"

#include <boost/filesystem/operations.hpp>

#include <cstdlib>

std::string getCommonAppDataPath()
{
    const char* configured = std::getenv("KVEL3_COMMON_APPDATA");
    const boost::filesystem::path folder(configured != nullptr && *configured != '\0' ? configured : "/var/lib");
    boost::system::error_code error;
    if (!boost::filesystem::is_directory(folder, error)) {
        boost::filesystem::create_directories(folder, error);
        if (error)
            return std::string();
    }
    return folder.string();
}

boost::filesystem::path& getConfigDirectory()
{
    static boost::filesystem::path folder = boost::filesystem::path(getCommonAppDataPath()) / "ombrel" / "kvel3";
    return folder;
}

boost::shared_ptr<movra::config::ConfigBackend>& getServerConfig()
{
    static boost::shared_ptr<movra::config::ConfigBackend> config =
        movra::config::makeConfigBackend("ini", getConfigDirectory() / "server.ini");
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
    if (config) {
        config->flush();
        config.reset();
    }
}
