/*
 * Builds the serial-port key from sysfs. listSerialPorts scans a class/tty folder, keeps entries
 * that have a device link and are not 8250 placeholders, and names each port "/dev/<name>" with
 * its bare name as value. openSerialPortKey takes a snapshot of that list when the key is opened,
 * and SerialPortKey answers reads from it and refuses writes.
 */
#include "movra/config/serial_port_key.h"

#include "movra/config/registry_error.h"

#include <boost/filesystem.hpp>

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace movra::config::detail {

namespace fs = boost::filesystem;

namespace {

fs::path sysfsRoot()
{
    // An empty variable counts as unset.
    const char* root = std::getenv("KVEL3_SYSFS_ROOT");
    return fs::path(root != nullptr && *root != '\0' ? root : "/sys");
}

// The 8250 driver registers a fixed number of ports whether or not a UART answers; the
// ones without hardware show the port type 0 (unknown).
bool isPlaceholder8250(const fs::path& entry)
{
    boost::system::error_code error;
    // Only entries whose device/driver link ends in "serial8250" are checked further; another
    // driver, or no such link, counts as a real port.
    const fs::path driver = fs::read_symlink(entry / "device" / "driver", error);
    if (error || driver.filename() != "serial8250")
        return false;
    std::ifstream typeFile((entry / "type").string());
    int type = 0;
    // A type file that cannot be read or holds no number also counts as a placeholder.
    return !(typeFile >> type) || type == 0;
}

class SerialPortKey : public OpenKey {
public:
    explicit SerialPortKey(std::vector<SerialPort> ports) : ports_(std::move(ports)) {}

    std::string getValue(const std::string& name) const override
    {
        // Looked up by the full device name: "/dev/ttyS0" finds "ttyS0", the bare "ttyS0" finds
        // nothing.
        for (const SerialPort& port : ports_)
            if (port.deviceName == name)
                return port.portName;
        throw RegistryError("value not found");
    }

    void setValue(const std::string&, const std::string&) override { throw RegistryError("unknown error"); }

    std::vector<std::string> subKeys() const override { return {}; }

    std::vector<std::string> valueNames() const override
    {
        std::vector<std::string> names;
        for (const SerialPort& port : ports_)
            names.push_back(port.deviceName);
        return names;
    }

private:
    std::vector<SerialPort> ports_;
};

} // namespace

std::vector<SerialPort> listSerialPorts(const fs::path& classTty)
{
    std::vector<SerialPort> ports;
    boost::system::error_code error;
    // An error opening or stepping through the folder ends the scan and keeps the ports found so
    // far; a missing folder gives none.
    for (fs::directory_iterator entry(classTty, error), end; !error && entry != end; entry.increment(error)) {
        const fs::path& path = entry->path();
        boost::system::error_code linkError;
        // symlink_status does not follow the device link, so a link that exists but dangles still
        // counts.
        if (!fs::exists(fs::symlink_status(path / "device", linkError)) || isPlaceholder8250(path))
            continue;
        const std::string name = path.filename().string();
        ports.push_back({"/dev/" + name, name});
    }
    // Sorted byte-wise by bare name, so "ttyS10" comes before "ttyS2".
    std::sort(ports.begin(), ports.end(),
              [](const SerialPort& a, const SerialPort& b) { return a.portName < b.portName; });
    return ports;
}

std::unique_ptr<OpenKey> openSerialPortKey()
{
    std::vector<SerialPort> ports = listSerialPorts(sysfsRoot() / "class" / "tty");
    // No ports gives null, so RegistryKey reports the key as missing.
    if (ports.empty())
        return nullptr;
    return std::make_unique<SerialPortKey>(std::move(ports));
}

} // namespace movra::config::detail
