/*
 * Tests RegistryKey over a file-based store under KVEL3_REGISTRY_ROOT: opening a path read-only or
 * not and with or without creating it, the four root keys under long and short names, value data
 * kept byte for byte up to a size, names that always stay inside the store, and entries it did not
 * write. A read-only SERIALCOMM key is built from a fake sysfs tree under KVEL3_SYSFS_ROOT.
 * failure turns a RegistryError into its text, so each case checks the exact message.
 */
#include "movra/config/registry_error.h"
#include "movra/config/registry_key.h"

#include "tests/support/ScratchDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

using movra::config::RegistryError;
using movra::config::RegistryKey;
using testing::ElementsAre;
using testing::IsEmpty;

namespace fs = boost::filesystem;

namespace {

// Gives "no error" when action does not throw, so a missing exception shows as a mismatch; other
// exception types pass through.
std::string failure(const std::function<void()>& action)
{
    try {
        action();
    } catch (const RegistryError& e) {
        return e.what();
    }
    return "no error";
}

class Registry : public testing::Test {
protected:
    ScratchDir dir;
    std::string store = dir / "registry";
    ScopedEnv root{"KVEL3_REGISTRY_ROOT", store};
};

TEST_F(Registry, openingFailsWithTheTextOfItsCause)
{
    // A plain file stands where a key would be.
    fs::create_directories(store + "/HKEY_LOCAL_MACHINE");
    writeBytes(store + "/HKEY_LOCAL_MACHINE/file", "");
    struct Case {
        std::string path;
        bool create;
        std::string message;
    };
    // A path needs a backslash after the root name; root names are case-sensitive long or short
    // forms; without create a missing key or a file fails to open, and with create a file in the
    // way fails too.
    const Case cases[] = {
        {"HKLM", false, "invalid path: HKLM"},
        {"", true, "invalid path: "},
        {"hklm\\SOFTWARE", false, "invalid root key: hklm"},
        {"HKEY_LOCAL\\SOFTWARE", true, "invalid root key: HKEY_LOCAL"},
        {"\\SOFTWARE", false, "invalid root key: "},
        {"HKLM\\SOFTWARE\\missing", false, "unable to open key: HKLM\\SOFTWARE\\missing"},
        {"HKLM\\file", false, "unable to open key: HKLM\\file"},
        {"HKLM\\file\\below", true, "unable to open/create key: HKLM\\file\\below"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(failure([&] { RegistryKey key(c.path, true, c.create); }), c.message) << c.path;
}

TEST_F(Registry, rootKeysOpenInLongAndShortFormAndAlwaysExist)
{
    const std::pair<const char*, const char*> roots[] = {{"HKEY_CLASSES_ROOT", "HKCR"},
                                                         {"HKEY_CURRENT_USER", "HKCU"},
                                                         {"HKEY_LOCAL_MACHINE", "HKLM"},
                                                         {"HKEY_USERS", "HKU"}};
    for (const auto& [longName, shortName] : roots) {
        // With a trailing backslash the root itself opens; it exists and has no subkeys even in an
        // empty store.
        RegistryKey root(std::string(longName) + "\\", true, false);
        EXPECT_THAT(root.subKeys(), IsEmpty());
        // Written through the short name and read through the long one, so both reach the same
        // key.
        RegistryKey(std::string(shortName) + "\\Software\\ombrel", false, true).setValue("v", shortName);
        EXPECT_EQ(RegistryKey(std::string(longName) + "\\Software\\ombrel").getValue("v"), shortName);
        EXPECT_THAT(RegistryKey(std::string(shortName) + "\\").subKeys(), ElementsAre("Software"));
    }
}

TEST_F(Registry, valuesHoldExactlyTheirBytes)
{
    RegistryKey key("HKLM\\SOFTWARE\\ombrel\\kvel3", false, true);
    key.setValue("abc", "xyz");
    key.setValue("", "default");
    // A value is a file named "@" plus its name in the key's folder, holding only its data: three
    // bytes for "xyz", with no terminator.
    EXPECT_EQ(fs::file_size(store + "/HKEY_LOCAL_MACHINE/SOFTWARE/ombrel/kvel3/@abc"), 3u);
    EXPECT_EQ(key.getValue("abc"), "xyz");
    EXPECT_EQ(key.getValue(""), "default");

    // Data written with its terminating zero reads the same; only one zero goes.
    key.setValue("zero", std::string("xyz\0", 4));
    key.setValue("zeros", std::string("xyz\0\0", 5));
    key.setValue("empty", "");
    EXPECT_EQ(key.getValue("zero"), "xyz");
    EXPECT_EQ(key.getValue("zeros"), std::string("xyz\0", 4));
    EXPECT_EQ(key.getValue("empty"), "");

    // 1024 bytes read back; 1025 bytes are written but fail on reading.
    key.setValue("full", std::string(1024, 'a'));
    EXPECT_EQ(key.getValue("full"), std::string(1024, 'a'));
    key.setValue("long", std::string(1025, 'a'));
    EXPECT_EQ(failure([&] { key.getValue("long"); }), "unknown error");
    EXPECT_EQ(failure([&] { key.getValue("missing"); }), "value not found");
    // A 254-character name works; a 300-character one reads as not found and fails to write.
    EXPECT_EQ(failure([&] { key.getValue(std::string(300, 'n')); }), "value not found");
    const std::string longestName(254, 'n');
    key.setValue(longestName, "x");
    EXPECT_EQ(key.getValue(longestName), "x");
    EXPECT_EQ(failure([&] { key.setValue(std::string(300, 'n'), "x"); }), "unknown error");

    // Value names come in byte order, the empty name first.
    EXPECT_THAT(key.valueNames(), ElementsAre("", "abc", "empty", "full", "long", longestName, "zero", "zeros"));
    EXPECT_THAT(key.subKeys(), IsEmpty());
}

TEST_F(Registry, readOnlyKeyRefusesWrites)
{
    RegistryKey("HKCU\\Software", false, true);
    // The line before created the key; opened read-only, it refuses writes.
    RegistryKey key("HKCU\\Software", true, false);
    EXPECT_EQ(failure([&] { key.setValue("v", "1"); }), "unknown error");
    EXPECT_EQ(failure([&] { key.getValue("v"); }), "value not found");
}

TEST_F(Registry, keyOpenedWithCreateKeepsWhatExists)
{
    RegistryKey("HKLM\\SOFTWARE\\a", false, true).setValue("v", "1");
    RegistryKey("HKLM\\SOFTWARE\\b\\c", true, true);
    // A doubled trailing backslash is accepted; opening with create keeps what exists, and "b\\c"
    // made "b" on the way.
    RegistryKey software("HKLM\\SOFTWARE\\\\", true, false);
    EXPECT_THAT(software.subKeys(), ElementsAre("a", "b"));
    EXPECT_EQ(RegistryKey("HKLM\\SOFTWARE\\a", false, true).getValue("v"), "1");
    EXPECT_THAT(RegistryKey("HKLM\\SOFTWARE\\b\\c").subKeys(), IsEmpty());
}

// Whatever a name holds, it is stored as one entry inside the store and comes back as it was.
TEST_F(Registry, namesStayInsideTheStore)
{
    const std::string names[] = {"..",        ".",           "../../escape", "/etc/passwd",
                                 "@value",    "a%2Fb",       ".hidden",      "x y,z",
                                 "tab\there", "back\\slash", "\xE4\xF6\xFC", std::string("nul\0in", 6)};
    RegistryKey key("HKLM\\SOFTWARE\\names", false, true);
    for (const std::string& name : names) {
        // Each name gets a value and, where it holds no backslash (which would split the path), a
        // subkey of the same name.
        key.setValue(name, "v:" + name);
        if (name.find('\\') == std::string::npos)
            RegistryKey("HKLM\\SOFTWARE\\names\\" + name, true, true);
    }
    for (const std::string& name : names)
        EXPECT_EQ(key.getValue(name), "v:" + name);

    std::vector<std::string> sorted(std::begin(names), std::end(names));
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(key.valueNames(), sorted);
    sorted.erase(std::find(sorted.begin(), sorted.end(), "back\\slash"));
    // The subkeys are the same names less the one with a backslash.
    EXPECT_EQ(key.subKeys(), sorted);

    // Nothing beside the store, and below it only the root folder.
    std::vector<std::string> top;
    // Nothing was made beside "registry", and HKLM holds only SOFTWARE, so no name reached outside
    // its key.
    for (fs::directory_iterator it(dir.path()), end; it != end; ++it)
        top.push_back(it->path().filename().string());
    EXPECT_THAT(top, ElementsAre("registry"));
    EXPECT_THAT(RegistryKey("HKLM\\").subKeys(), ElementsAre("SOFTWARE"));
}

TEST_F(Registry, filesTheStoreDidNotMakeAreNotListed)
{
    const std::string folder = store + "/HKEY_USERS/k";
    fs::create_directories(folder + "/%zz");
    fs::create_directories(folder + "/a%2fb");
    writeBytes(folder + "/@.tmp", "");
    writeBytes(folder + "/.@v.tmp123", "");
    writeBytes(folder + "/plain", "");
    fs::create_directories(folder + "/@dir");
    writeBytes(folder + "/@ok", "1");
    RegistryKey key("HKU\\k");
    EXPECT_THAT(key.valueNames(), ElementsAre("ok"));
    EXPECT_THAT(key.subKeys(), IsEmpty());
}

// A fake sysfs class/tty folder, laid out as the kernel does.
class SerialPorts : public Registry {
protected:
    std::string sysfs = dir / "sys";
    ScopedEnv sysfsRoot{"KVEL3_SYSFS_ROOT", sysfs};

    // Builds a device folder linked to its driver, a tty entry linked back to the device, an
    // optional type file, and the class/tty link to the entry.
    void addPort(const std::string& name, const std::string& driver, const char* type = nullptr)
    {
        const std::string device = sysfs + "/devices/" + name + "-parent";
        fs::create_directories(device);
        fs::create_directories(sysfs + "/bus/drivers/" + driver);
        fs::create_symlink(sysfs + "/bus/drivers/" + driver, device + "/driver");
        const std::string entry = sysfs + "/devices/" + name + "-parent/tty/" + name;
        fs::create_directories(entry);
        fs::create_symlink(device, entry + "/device");
        if (type != nullptr)
            writeBytes(entry + "/type", type);
        fs::create_directories(sysfs + "/class/tty");
        fs::create_symlink(entry, sysfs + "/class/tty/" + name);
    }

    // A tty with a dev file but no device link or driver.
    void addVirtualTty(const std::string& name)
    {
        fs::create_directories(sysfs + "/class/tty/" + name);
        writeBytes(sysfs + "/class/tty/" + name + "/dev", "4:0\n");
    }
};

TEST_F(SerialPorts, serialCommListsThePortsOfTheMachine)
{
    addPort("ttyUSB0", "ftdi_sio");
    addPort("ttyS0", "serial8250", "4\n");
    addPort("ttyS1", "serial8250", "0\n");
    addPort("ttyS2", "serial8250");
    addPort("ttyACM0", "cdc_acm");
    addPort("ttyAMA0", "uart-pl011", "0\n");
    addVirtualTty("tty0");
    addVirtualTty("ptmx");

    for (const char* path :
         {"HKLM\\HARDWARE\\DEVICEMAP\\SERIALCOMM", "HKEY_LOCAL_MACHINE\\HARDWARE\\DEVICEMAP\\SERIALCOMM"}) {
        RegistryKey key(path);
        // Each listed port is a value named "/dev/" plus its name whose data is the bare name;
        // ttyS1 with type 0 and ttyS2 with no type file are left out, ttyAMA0 of another driver is
        // listed despite type 0, and the virtual ttys are never listed.
        ASSERT_THAT(key.valueNames(), ElementsAre("/dev/ttyACM0", "/dev/ttyAMA0", "/dev/ttyS0", "/dev/ttyUSB0"));
        EXPECT_EQ(key.getValue("/dev/ttyUSB0"), "ttyUSB0");
        EXPECT_EQ(key.getValue("/dev/ttyS0"), "ttyS0");
        EXPECT_EQ(failure([&] { key.getValue("/dev/ttyS1"); }), "value not found");
        // The key is read-only, so writes fail.
        EXPECT_EQ(failure([&] { key.setValue("/dev/ttyS9", "ttyS9"); }), "unknown error");
        EXPECT_THAT(key.subKeys(), IsEmpty());
    }
}

// With no listed port the key does not exist, and neither does it without any sysfs tree.
TEST_F(SerialPorts, noPortsMeansNoKey)
{
    addVirtualTty("tty0");
    addPort("ttyS0", "serial8250", "0");
    EXPECT_EQ(failure([] { RegistryKey key("HKLM\\HARDWARE\\DEVICEMAP\\SERIALCOMM", true, false); }),
              "unable to open key: HKLM\\HARDWARE\\DEVICEMAP\\SERIALCOMM");
    fs::remove_all(sysfs);
    EXPECT_EQ(failure([] { RegistryKey key("HKLM\\HARDWARE\\DEVICEMAP\\SERIALCOMM", true, false); }),
              "unable to open key: HKLM\\HARDWARE\\DEVICEMAP\\SERIALCOMM");
}

} // namespace
