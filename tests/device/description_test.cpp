// The emulated device described by a file, read out by a Device; errors of the file format;
// the line faults that the host must ride out.

#include "tests/support/EmulatedDevice.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace devicetest;
using ::testing::HasSubstr;

namespace {

::testing::Environment* const adapter = ::testing::AddGlobalTestEnvironment(new AdapterEnvironment);

TEST(DeviceFile, SystemDeviceReadsOutWithItsInitialValues)
{
    EmulatedDevice emulated(kvel3emu::loadDeviceFile(DEVICE_FILES "/system.dev"));
    Device& device = emulated.device;
    // The test stops here if connecting fails, because every lookup below needs a connected
    // Device.
    ASSERT_TRUE(device.ensureConnected());
    // Each path is paired with the text the host reads out. Items with several elements read out
    // space-separated, for example four voltages as "1.5 2.5 3.5 4.5", and flags as true/false
    // words.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {":$DEVICE:$SYSTEM:$SERIAL", "SN-000123"},
        {":$DEVICE:$SYSTEM:$DEVTYPE", "KV3-EMU"},
        {":$DEVICE:$SYSTEM:UPTIME", "3600"},
        {":$DEVICE:MEASURE:VOLTAGE", "1.5 2.5 3.5 4.5"},
        {":$DEVICE:MEASURE:CURRENT", "0.25"},
        {":$DEVICE:MEASURE:FLAGS", "true false true"},
        {":$DEVICE:MEASURE:COUNTS", "100 200"},
        {":$DEVICE:MEASURE:TOTAL", "1234567890123"},
        {":$DEVICE:CONFIG:SETPOINT", "-5"},
        {":$DEVICE:CONFIG:GAIN", "1.25"},
        {":$DEVICE:CONFIG:LABEL", "channel-A"},
        {":$DEVICE:CONFIG:CODE", "0a1b2c3d"},
        {":$DEVICE:CONFIG:$NAME", "Settings of channel A"},
    };
    for (const auto& item : expected) {
        FolderEntry* entry = device.findEntry(item.first);
        // The ASSERT ends the test on a missing entry, because the lines after it dereference the
        // pointer.
        ASSERT_NE(entry, nullptr) << item.first;
        EXPECT_EQ(device.getValueText(entry), item.second) << item.first;
        const auto place = emulated.model.place(item.first);
        // Bank and address must match where the model places the path, so the file's layout and
        // the host's layout agree.
        EXPECT_EQ(entry->bankNumber, place.bank) << item.first;
        EXPECT_EQ(entry->offset, place.address) << item.first << ": laid out as the host lays it out";
    }
}

TEST(DeviceFile, ErrorsNameTheirLine)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"folder $DEVICE {\n  bogus 1\n}\n", "line 2: unknown statement"},
        {"folder $DEVICE {\n  item A 0x30 2 1\n", "is not closed"},
        {"item A 0x30 2 1\n", "line 1: item outside a folder"},
        {"folder $DEVICE {\n  item A 0x10 2 2 1 2 3\n}\n", "line 2: initial value of A is longer"},
        {"folder $DEVICE {\n  item A 0x30 2 300\n}\n", "line 2: bad number '300'"},
        {"# nothing\n", "no folder"},
    };
    for (const auto& c : cases) {
        try {
            kvel3emu::parseDeviceText(c.first);
            // This is reached only when parsing returns normally. An exception other than
            // runtime_error is not caught here and escapes the test.
            ADD_FAILURE() << "accepted: " << c.first;
        } catch (const std::runtime_error& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.second));
        }
    }
}

// Each round writes a new counter value into the model, injects one fault for the next exchange
// and then reads item "2". The host must end up with the value just written, not a stale or
// garbled one.
TEST(LineFaults, NoiseAndDoubleRepliesAreRiddenOut)
{
    EmulatedDevice emulated;
    Device& device = emulated.device;
    ASSERT_TRUE(device.ensureConnected());
    const auto counter = emulated.model.place(":$DEVICE:CNT");
    int value = 100;
    for (kvel3emu::Fault fault : {kvel3emu::Fault::noise, kvel3emu::Fault::twoReplies, kvel3emu::Fault::corrupt,
                                  kvel3emu::Fault::outOfSequence}) {
        ++value;
        // The value goes in the first of four bytes and reads back as its decimal text, for
        // example 101 as "101". The first byte is therefore the lowest.
        emulated.model.write(counter.bank, counter.address, Bytes{std::uint8_t(value), 0, 0, 0});
        emulated.emulator.inject(fault);
        device.requestUpdate("2");
        device.handleUpdateRequests();
        // The fault's number in the failure message tells which of the four faults failed.
        EXPECT_EQ(device.getValues({"2"}), std::to_string(value)) << static_cast<int>(fault);
    }
    // The link must survive all four faults.
    EXPECT_TRUE(device.isConnected());
}

} // namespace
