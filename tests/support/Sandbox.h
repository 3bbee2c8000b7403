#pragma once

#include "ScratchDir.h"

#include <boost/filesystem/path.hpp>

#include <map>
#include <string>
#include <vector>

// A machine of its own for one server run, in a fresh temporary folder: the common
// application-data folder (with ombrel/kvel3 in it), the registry store, a sysfs tree with
// one serial port (ttyUSB0) and the event-log file. Removed with everything in it afterwards.
class Sandbox {
public:
    Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    const boost::filesystem::path& root() const { return root_; }
    boost::filesystem::path configFolder() const;
    boost::filesystem::path iniFile() const { return configFolder() / "server.ini"; }

    // Writes text to the file at path (relative to the root), making its folders.
    void writeFile(const std::string& path, const std::string& text) const;
    // Removes the serial ports of the machine.
    void removeSerialPorts() const;

    // The platform redirections for the server.
    std::map<std::string, std::string> environment() const;
    // The event-log records written so far, one line each.
    std::vector<std::string> events() const;

private:
    ScratchDir folder_;
    boost::filesystem::path root_;
};

// A TCP port that nothing listens on at the moment.
unsigned short freePort();
