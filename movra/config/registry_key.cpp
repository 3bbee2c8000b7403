/*
 * Resolves a registry path into an open key. The constructor splits off the root name, maps a
 * short form to the long one, splits the rest into subkey names, and hands the key to one of two
 * stores: the serial-port list for the one fixed path, the folder store for every other. The
 * methods forward to the OpenKey in key_, which the constructor leaves non-null or throws.
 */
#include "movra/config/registry_key.h"

#include "movra/config/folder_key.h"
#include "movra/config/open_key.h"
#include "movra/config/registry_error.h"
#include "movra/config/serial_port_key.h"

namespace movra::config {

namespace {

struct RootName {
    const char* longName;
    const char* shortName;
};

const RootName rootNames[] = {
    {"HKEY_CLASSES_ROOT", "HKCR"},
    {"HKEY_CURRENT_USER", "HKCU"},
    {"HKEY_LOCAL_MACHINE", "HKLM"},
    {"HKEY_USERS", "HKU"},
};

// The long name of a root key named in either form; null when there is none of that name.
const char* rootKey(const std::string& name)
{
    // The comparison is exact and case-sensitive, so "hklm" names no root.
    for (const RootName& root : rootNames)
        if (name == root.longName || name == root.shortName)
            return root.longName;
    return nullptr;
}

// The names of a subkey path; empty parts (doubled or trailing backslashes) name nothing.
std::vector<std::string> splitSubkeys(const std::string& subkeyPath)
{
    std::vector<std::string> names;
    std::size_t begin = 0;
    // The "<=" also reads the part after the last backslash; begin passes the size only after it.
    // "A\\B\" yields "A" and "B".
    while (begin <= subkeyPath.size()) {
        std::size_t end = subkeyPath.find('\\', begin);
        if (end == std::string::npos)
            end = subkeyPath.size();
        if (end > begin)
            names.push_back(subkeyPath.substr(begin, end - begin));
        begin = end + 1;
    }
    return names;
}

bool isSerialPortKey(const std::string& root, const std::vector<std::string>& subkeys)
{
    // Because empty parts are dropped, "HKLM\HARDWARE\\DEVICEMAP\SERIALCOMM\" matches as well;
    // case must match exactly.
    return root == std::string("HKEY_LOCAL_MACHINE") &&
           subkeys == std::vector<std::string>{"HARDWARE", "DEVICEMAP", "SERIALCOMM"};
}

} // namespace

RegistryKey::RegistryKey(const std::string& path, bool readOnly, bool create)
{
    // A backslash must follow the root: "HKLM" alone throws "invalid path", while "HKLM\" opens
    // the root key itself with no subkeys.
    const std::size_t slash = path.find('\\');
    if (slash == std::string::npos)
        throw RegistryError("invalid path: " + path);
    const std::string rootName = path.substr(0, slash);
    const char* root = rootKey(rootName);
    if (root == nullptr)
        throw RegistryError("invalid root key: " + rootName);
    const std::vector<std::string> subkeys = splitSubkeys(path.substr(slash + 1));

    if (isSerialPortKey(root, subkeys))
        key_ = detail::openSerialPortKey();
    else
        key_ = detail::openFolderKey(root, subkeys, readOnly, create);
    // Both stores return null for a key that is not there.
    if (!key_)
        throw RegistryError((create ? "unable to open/create key: " : "unable to open key: ") + path);
}

// Defined here, where OpenKey is a complete type, as the unique_ptr member needs for its deleter.
RegistryKey::~RegistryKey() = default;

std::string RegistryKey::getValue(const std::string& name) const
{
    return key_->getValue(name);
}

void RegistryKey::setValue(const std::string& name, const std::string& value)
{
    key_->setValue(name, value);
}

std::vector<std::string> RegistryKey::subKeys() const
{
    return key_->subKeys();
}

std::vector<std::string> RegistryKey::valueNames() const
{
    return key_->valueNames();
}

} // namespace movra::config
