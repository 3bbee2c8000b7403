/*
 * Lays out the sandbox tree inside a ScratchDir, whose destructor removes it, and passes the
 * server its paths as environment variables.
 */
#include "Sandbox.h"

#include "ServerProcess.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/filesystem/operations.hpp>

#include <fstream>
#include <iterator>

namespace fs = boost::filesystem;

// root_ may be taken from folder_ because folder_ is declared first and so is built first.
Sandbox::Sandbox() : root_(folder_.path())
{
    fs::create_directories(configFolder());
    fs::create_directories(root_ / "registry");
    fs::create_directories(root_ / "sys/devices/usb/ttyUSB0");
    fs::create_directories(root_ / "sys/class/tty/ttyUSB0");
    // The link follows the sysfs pattern of a class entry pointing at its device.
    // removeSerialPorts deletes the class entry and the link with it, but not the device folder.
    fs::create_symlink(root_ / "sys/devices/usb/ttyUSB0", root_ / "sys/class/tty/ttyUSB0/device");
}

fs::path Sandbox::configFolder() const
{
    return root_ / "appdata" / "ombrel" / "kvel3";
}

void Sandbox::writeFile(const std::string& path, const std::string& text) const
{
    folder_.write(path, text);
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
    // Port 0 makes the kernel choose the port. The port is freed when the acceptor closes on
    // return, so something else may take it before the server binds.
    boost::asio::ip::tcp::acceptor acceptor(io, boost::asio::ip::tcp::endpoint(boost::asio::ip::tcp::v4(), 0));
    return acceptor.local_endpoint().port();
}
