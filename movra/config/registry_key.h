#pragma once

#include <memory>
#include <string>
#include <vector>

namespace movra::config {

namespace detail {
class OpenKey;
}

// One open registry key, addressed by a path that begins with the name of a root key:
// HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS or their short forms
// HKCR, HKCU, HKLM, HKU, then a backslash and the subkey path ("HKLM\SOFTWARE\ombrel").
//
// The keys live in a folder tree below $KVEL3_REGISTRY_ROOT (default /var/lib/kvel3/registry).
// HKLM\HARDWARE\DEVICEMAP\SERIALCOMM lists the serial ports of the machine, read from
// $KVEL3_SYSFS_ROOT/class/tty (default root /sys): value names "/dev/<port>", values the
// bare port names ("ttyUSB0"). A machine without serial ports has no such key.
//
// Every failure throws RegistryError.
class RegistryKey {
public:
    // Opens (and with create, creates when missing) the key. A read-only key refuses writes.
    explicit RegistryKey(const std::string& path, bool readOnly = true, bool create = false);
    ~RegistryKey();
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    // The data of the named value (the empty name is the key's default value), without one
    // trailing zero byte. Throws "value not found" when it does not exist and "unknown error"
    // on any other failure, data longer than 1024 bytes included.
    std::string getValue(const std::string& name) const;
    // Stores exactly the bytes of value, no terminating zero. Throws "unknown error".
    void setValue(const std::string& name, const std::string& value);
    // Names of the direct subkeys and of the values, in enumeration order.
    std::vector<std::string> subKeys() const;
    std::vector<std::string> valueNames() const;

private:
    std::unique_ptr<detail::OpenKey> key_;
};

} // namespace movra::config
