/*
 * Runs getMacAddress against a fake sysfs tree in a scratch directory. The root is named by
 * KVEL3_SYSFS_ROOT, which SetUp sets and TearDown removes. Each test writes adapters as
 * class/net/<name> directories holding address and type files, plus a device directory when the
 * adapter is physical. It then checks which six bytes come back.
 */
#include "movra/io/macaddress.h"
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// A sysfs tree of our own under a temporary directory.
class FakeSysfs : public ::testing::Test {
protected:
    // Every query in these tests reads the tree under this root. The overwrite flag 1 replaces any
    // value left in the environment.
    void SetUp() override { ::setenv("KVEL3_SYSFS_ROOT", root.c_str(), 1); }
    void TearDown() override { ::unsetenv("KVEL3_SYSFS_ROOT"); }

    void adapter(const std::string& name, const std::string& address, bool physical, const char* type = "1")
    {
        const fs::path dir = fs::path(root) / "class" / "net" / name;
        fs::create_directories(dir);
        std::ofstream(dir / "address") << address << "\n";
        std::ofstream(dir / "type") << type << "\n";
        if (physical)
            fs::create_directory(dir / "device");
    }

    std::array<std::uint8_t, 6> query()
    {
        std::array<std::uint8_t, 6> mac;
        // The array is prefilled with 0xEE so that untouched bytes would show. The all-zero
        // results below prove the call writes all six bytes even when it finds nothing.
        mac.fill(0xEE);
        movra::io::getMacAddress(mac.data());
        return mac;
    }

    ScratchDir scratch;
    // This member is declared after scratch so that the directory exists before its path is taken,
    // because members initialise in declaration order.
    std::string root = scratch.path().string();
};

using Mac = std::array<std::uint8_t, 6>;

} // namespace

TEST_F(FakeSysfs, LastPhysicalAdapterInNameOrder)
{
    // Only eth0 and wlp2s0 qualify. lo and usb-lo have type 772, zz-bridge has no device
    // directory, and wwan9 has an all-zero address. wlp2s0 wins as the later of the two names in
    // sorted order, and asking twice gives the same answer.
    adapter("lo", "00:00:00:00:00:00", false, "772");
    adapter("eth0", "02:11:22:33:44:55", true);
    adapter("wlp2s0", "0a:bb:cc:dd:ee:f0", true);
    adapter("zz-bridge", "de:ad:be:ef:00:01", false); // virtual: no device behind it
    adapter("wwan9", "00:00:00:00:00:00", true);      // no address of its own
    adapter("usb-lo", "12:34:56:78:9a:bc", true, "772");
    EXPECT_EQ(query(), (Mac{0x0a, 0xbb, 0xcc, 0xdd, 0xee, 0xf0}));
    EXPECT_EQ(query(), (Mac{0x0a, 0xbb, 0xcc, 0xdd, 0xee, 0xf0}));
}

TEST_F(FakeSysfs, SingleAdapter)
{
    adapter("enp0s31f6", "54:e1:ad:00:10:7f", true);
    EXPECT_EQ(query(), (Mac{0x54, 0xe1, 0xad, 0x00, 0x10, 0x7f}));
}

TEST_F(FakeSysfs, NoUsableAdapterGivesZeros)
{
    EXPECT_EQ(query(), Mac{}); // no class/net at all
    // An address that cannot be parsed disqualifies eth0. This query therefore gives six zeros as
    // well, and it prints the message checked below.
    adapter("lo", "00:00:00:00:00:00", false, "772");
    adapter("eth0", "garbage", true);
    testing::internal::CaptureStdout();
    EXPECT_EQ(query(), Mac{});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "getMacAddress() - no network adapter found\n");
}
