#pragma once

// Well-known items of every device's tree, by name and by path. Paths join names with ':'
// from the root, whose name is always "$DEVICE" whatever the device calls it.
namespace itempath {

constexpr const char* rootName = "$DEVICE";

// The device's serial number and type, which name recordings and configuration files.
constexpr const char* serialNumber = ":$DEVICE:$SYSTEM:$SERIAL";
constexpr const char* deviceType = ":$DEVICE:$SYSTEM:$DEVTYPE";

} // namespace itempath
