/*
 * Implements the file-backed key store. openFolderKey turns a root name and subkey names into a
 * folder below the store root, escaping each name with escapeName, and returns a FolderKey that
 * reads and writes value files "@<escaped name>" in that folder. Writes go through
 * replaceFileAtomically, so a reader of a value file sees a whole value. Listing turns file names
 * back with unescapeName and drops any that escapeName would not have made, so every listed name
 * can be opened again. Every failure other than a missing value becomes RegistryError("unknown
 * error").
 */
#include "movra/config/folder_key.h"

#include "movra/config/atomic_file.h"
#include "movra/config/registry_error.h"
#include "movra/text/hex.h"

#include <boost/filesystem.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace movra::config::detail {

namespace fs = boost::filesystem;

namespace {

// Prefix of value files. escapeName always escapes '@' (to "%40"), so no escaped key name begins
// with it and a key folder and a value file cannot share a name.
const char valueMark = '@';

// Read on each call, so a changed KVEL3_REGISTRY_ROOT takes effect for the next key opened; an
// empty variable counts as unset.
fs::path storeRoot()
{
    const char* root = std::getenv("KVEL3_REGISTRY_ROOT");
    return fs::path(root != nullptr && *root != '\0' ? root : "/var/lib/kvel3/registry");
}

// first is true for the first byte of a name. A leading '.' is escaped so that ".", ".." and
// hidden names cannot arise: ".ini" becomes "%2Eini" while "a.ini" stays. The '\0' test is needed
// because strchr also finds the terminating zero of its string.
bool keptAsIs(unsigned char c, bool first)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        return true;
    if (c == '.')
        return !first;
    return c != '\0' && std::strchr(" -_,+()", c) != nullptr;
}

[[noreturn]] void unknownError()
{
    throw RegistryError("unknown error");
}

class FolderKey : public OpenKey {
public:
    // readOnly_ is checked only by setValue; reads and listings work on any key.
    FolderKey(fs::path folder, bool readOnly) : folder_(std::move(folder)), readOnly_(readOnly) {}

    std::string getValue(const std::string& name) const override
    {
        const fs::path file = folder_ / (valueMark + escapeName(name));
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) {
            // ENOTDIR and ENAMETOOLONG are treated like ENOENT, as a missing value; every other
            // open error, ELOOP from O_NOFOLLOW on a symbolic link included, is "unknown error".
            if (errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG)
                throw RegistryError("value not found");
            unknownError();
        }
        // One byte more than the buffer shows whether the data fits.
        std::string data(maxValueData + 1, '\0');
        std::size_t size = 0;
        bool failed = false;
        // Reads until end of file or until the buffer of maxValueData + 1 bytes is full, looping
        // on short reads and retrying on EINTR. A 1024-byte file gives size 1024 and is returned;
        // a 1025-byte file fills the buffer, size 1025 > maxValueData, and the read throws.
        while (size < data.size()) {
            const ssize_t n = ::read(fd, &data[size], data.size() - size);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                failed = true;
            if (n <= 0)
                break;
            size += static_cast<std::size_t>(n);
        }
        ::close(fd);
        if (failed || size > maxValueData)
            unknownError();
        data.resize(size);
        // Exactly one trailing zero byte is dropped, so data stored with a terminating zero reads
        // back like data stored without one.
        if (!data.empty() && data.back() == '\0')
            data.pop_back();
        return data;
    }

    void setValue(const std::string& name, const std::string& value) override
    {
        // The value is stored byte for byte with no terminating zero. A read-only key and a failed
        // save throw the same error, and a failed save leaves the old file as it was.
        if (readOnly_ || replaceFileAtomically((folder_ / (valueMark + escapeName(name))).string(), value))
            unknownError();
    }

    std::vector<std::string> subKeys() const override { return list(false); }
    std::vector<std::string> valueNames() const override { return list(true); }

private:
    // values picks value files (regular files beginning with '@', which is stripped before
    // unescaping) rather than subkey folders (directories not beginning with '@'). symlink_status
    // does not follow links, so a symbolic link is neither. The result is sorted byte-wise.
    std::vector<std::string> list(bool values) const
    {
        std::vector<std::string> names;
        boost::system::error_code error;
        fs::directory_iterator entry(folder_, error);
        if (error) {
            // A root key whose folder is not made yet has nothing in it.
            if (error == boost::system::errc::no_such_file_or_directory)
                return names;
            unknownError();
        }
        for (; entry != fs::directory_iterator(); entry.increment(error)) {
            if (error)
                unknownError();
            const std::string fileName = entry->path().filename().string();
            const fs::file_type type = entry->symlink_status(error).type();
            if (error)
                unknownError();
            const bool isValue = type == fs::regular_file && fileName.front() == valueMark;
            const bool isKey = type == fs::directory_file && fileName.front() != valueMark;
            if (values ? !isValue : !isKey)
                continue;
            const auto name = unescapeName(values ? fileName.substr(1) : fileName);
            if (!name)
                continue; // temporary files and anything else not made by the store
            // A name too long for nameBufferSize with its terminating zero fails the whole
            // listing; it is not cut.
            if (name->size() >= nameBufferSize)
                unknownError();
            names.push_back(*name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path folder_;
    bool readOnly_;
};

} // namespace

// "a/b" becomes "a%2Fb", so a name never adds a folder level. Each escaped byte takes three
// characters, with upper-case hex digits.
std::string escapeName(const std::string& name)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string escaped;
    escaped.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (keptAsIs(c, i == 0)) {
            escaped += static_cast<char>(c);
        } else {
            escaped += '%';
            escaped += digits[c >> 4];
            escaped += digits[c & 0x0F];
        }
    }
    return escaped;
}

std::optional<std::string> unescapeName(const std::string& fileName)
{
    std::string name;
    for (std::size_t i = 0; i < fileName.size(); ++i) {
        if (fileName[i] != '%') {
            name += fileName[i];
            continue;
        }
        // A '%' needs two more characters after it, so "%4" at the end of a file name is not an
        // escaped name.
        if (i + 2 >= fileName.size())
            return std::nullopt;
        const int high = movra::text::hexDigitValue(fileName[i + 1]);
        const int low = movra::text::hexDigitValue(fileName[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        // "%2F" gives high 2 and low 15, so 2 * 16 + 15 = 47, which is '/'.
        name += static_cast<char>(high * 16 + low);
        i += 2;
    }
    // Only the one spelling that escapeName makes counts (upper-case digits), so every listed
    // name opens.
    if (escapeName(name) != fileName)
        return std::nullopt;
    return name;
}

std::unique_ptr<OpenKey> openFolderKey(const std::string& root, const std::vector<std::string>& subkeys, bool readOnly,
                                       bool create)
{
    // Each subkey name is one escaped folder level, so a name holding "/" or ".." stays inside its
    // key's folder.
    fs::path folder = storeRoot() / root;
    for (const std::string& subkey : subkeys)
        folder /= escapeName(subkey);
    boost::system::error_code error;
    // A writable root key makes its folder, so that later value writes have somewhere to go; with
    // create, every missing level is made. Errors from create_directories are not reported here:
    // the existence test below decides.
    if (create || (subkeys.empty() && !readOnly))
        fs::create_directories(folder, error);
    // A root key exists before its folder is made; any other key is a folder.
    const bool exists =
        fs::is_directory(folder, error) || (subkeys.empty() && !fs::exists(fs::symlink_status(folder, error)));
    if (!exists)
        return nullptr;
    return std::make_unique<FolderKey>(folder, readOnly);
}

} // namespace movra::config::detail
