/*
 * Builds a throwaway folder tree for one server run and reads back what the server leaves there.
 * The constructor makes a unique folder holding the configuration folder, a registry folder and a
 * fake sysfs tree showing one serial port. environment() passes these locations to the server, and
 * the destructor deletes everything. freePort asks the system for a port that is unused at that
 * moment.
 */
#include "sandbox.h"

#include "server_process.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/filesystem/operations.hpp>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <unistd.h>

namespace fs = boost::filesystem;

Sandbox::Sandbox()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/kvel3-server-XXXXXX";
    // mkdtemp replaces XXXXXX in place, so pattern becomes the new folder's path.
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    fs::create_directories(configFolder());
    fs::create_directories(root_ / "registry");
    fs::create_directories(root_ / "sys/devices/usb/ttyUSB0");
    fs::create_directories(root_ / "sys/class/tty/ttyUSB0");
    // The device link makes ttyUSB0 appear as a serial port under sys/class/tty, and
    // removeSerialPorts deletes that entry.
    fs::create_symlink(root_ / "sys/devices/usb/ttyUSB0", root_ / "sys/class/tty/ttyUSB0/device");
}

Sandbox::~Sandbox()
{
    boost::system::error_code ignored;
    // Errors are ignored, so the destructor never throws.
    fs::remove_all(root_, ignored);
}

fs::path Sandbox::configFolder() const
{
    return root_ / "appdata" / "ombrel" / "kvel3";
}

void Sandbox::writeFile(const std::string& path, const std::string& text) const
{
    const fs::path file = root_ / path;
    fs::create_directories(file.parent_path());
    std::ofstream out(file.string(), std::ios::binary | std::ios::trunc);
    out << text;
}

void Sandbox::removeSerialPorts() const
{
    fs::remove_all(root_ / "sys/class/tty/ttyUSB0");
}

std::map<std::string, std::string> Sandbox::environment() const
{
    return {
        {"KVEL3_COMMON_APPDATA", (root_ / "appdata").string()},
        {"KVEL3_REGISTRY_ROOT", (root_ / "registry").string()},
        {"KVEL3_SYSFS_ROOT", (root_ / "sys").string()},
        {"KVEL3_EVENTLOG_FILE", (root_ / "events.log").string()},
    };
}

std::vector<std::string> Sandbox::events() const
{
    std::ifstream in((root_ / "events.log").string(), std::ios::binary);
    return linesOf(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}

unsigned short freePort()
{
    boost::asio::io_context io;
    // Port 0 lets the system choose. The acceptor closes on return, so the port is only free at
    // that moment.
    boost::asio::ip::tcp::acceptor acceptor(io, boost::asio::ip::tcp::endpoint(boost::asio::ip::tcp::v4(), 0));
    return acceptor.local_endpoint().port();
}
