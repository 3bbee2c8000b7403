#pragma once

#include "movra/config/open_key.h"

#include <boost/filesystem/path.hpp>

#include <memory>
#include <string>
#include <vector>

namespace movra::config::detail {

struct SerialPort {
    std::string deviceName; // "/dev/ttyUSB0"
    std::string portName;   // "ttyUSB0", the name a serial port is opened by
};

// The serial ports that classTty (a sysfs class/tty folder) shows: entries backed by a
// device (a "device" link), without the placeholder ports of the 8250 driver, whose "type"
// reads 0. In byte-wise order of the port names.
std::vector<SerialPort> listSerialPorts(const boost::filesystem::path& classTty);

// HKLM\HARDWARE\DEVICEMAP\SERIALCOMM: one value per serial port of the machine
// ($KVEL3_SYSFS_ROOT/class/tty, default root /sys), named by its device file and holding its
// port name; a snapshot taken at opening; it cannot be written. Null when there are no ports.
std::unique_ptr<OpenKey> openSerialPortKey();

} // namespace movra::config::detail
