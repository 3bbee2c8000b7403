#pragma once

#include "movra/config/config_backend.h"

#include <boost/filesystem/path.hpp>
#include <boost/shared_ptr.hpp>

#include <mutex>

#include <string>

// The registry key whose values list the serial ports of the machine.
constexpr const char* serialPortKeyPath = "HKLM\\HARDWARE\\DEVICEMAP\\SERIALCOMM";

// The common application-data folder: the folder that $KVEL3_COMMON_APPDATA names, else
// /var/lib; created when it is missing. Empty when it is missing and cannot be created.
std::string getCommonAppDataPath();

// The configuration folder: on first use the common application-data folder followed by
// "ombrel/kvel3"; the run loop replaces it by the base path on every pass.
boost::filesystem::path& getConfigDirectory();

// The shared server configuration: on first use an ini back end on "server.ini" in the
// configuration folder of that moment, loaded once, after the temporary files that broken-off
// saves left there are removed; flushed (written only when changed) and released at process
// exit.
boost::shared_ptr<movra::config::ConfigBackend>& getServerConfig();

// Held by everyone who reads or changes the shared server configuration while a server may
// be serving: the back end has no lock of its own, and the configuration service changes it
// on worker threads while the run loop may be reading it for the next pass.
std::mutex& serverConfigMutex();

// Flushes and releases the server configuration; runs at process exit. A save that fails is
// traced.
void releaseServerConfig();
