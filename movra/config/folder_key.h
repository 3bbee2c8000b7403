#pragma once

#include "movra/config/open_key.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace movra::config::detail {

// The file-backed key store. A key is a folder: <store>/<root>/<subkey>/<subkey>..., with
// <store> from $KVEL3_REGISTRY_ROOT (default /var/lib/kvel3/registry) and <root> the long
// root name. A value is a file "@<name>" in its key's folder holding the value's bytes.
// Names are escaped into file names (escapeName), so no name reaches outside its folder.
//
// Opens the key named by the subkey names below root; null when it does not exist (or
// cannot be created). A root key always exists, even before its folder does.
std::unique_ptr<OpenKey> openFolderKey(const std::string& root, const std::vector<std::string>& subkeys, bool readOnly,
                                       bool create);

// A file name for a key or value name: letters, digits and " -_.,+()" stay, every other byte
// becomes "%" and two upper-case hex digits, and so does a leading "." (no "." or "..", no
// hidden files). Never begins with "@", which marks value files.
std::string escapeName(const std::string& name);
// The name back; empty when fileName is not what escapeName makes of any name.
std::optional<std::string> unescapeName(const std::string& fileName);

} // namespace movra::config::detail
