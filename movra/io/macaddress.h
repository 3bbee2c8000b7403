#pragma once

#include <cstdint>

namespace movra {
namespace io {

// The hardware address of this PC's last physical network adapter in name order
// (read from $KVEL3_SYSFS_ROOT/class/net, default /sys). Without one the six bytes are
// zero and a trace line says so.
void getMacAddress(std::uint8_t address[6]);

} // namespace io
} // namespace movra
