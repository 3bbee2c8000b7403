#pragma once

// A Device connected over a pseudo-terminal to the device emulator, and what the tests
// need to look at the traffic.

#include "device/Device.h"
#include "ScratchDir.h"
#include "tools/emulator/DeviceModel.h"
#include "tools/emulator/Emulator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace devicetest {

using kvel3emu::Bytes;

// The adapter address the tests' machine reports, and the login key made from it.
const Bytes adapterKey = {0x00, 0x00, 0x02, 0x42, 0xac, 0x11, 0x00, 0x02};

// Points the adapter-address query at a made-up adapter for the whole test program.
class AdapterEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        const std::string adapter = root_ + "/class/net/eth0";
        ::mkdir((root_ + "/class").c_str(), 0700);
        ::mkdir((root_ + "/class/net").c_str(), 0700);
        ::mkdir(adapter.c_str(), 0700);
        ::mkdir((adapter + "/device").c_str(), 0700);
        std::ofstream(adapter + "/type") << "1\n";
        std::ofstream(adapter + "/address") << "02:42:ac:11:00:02\n";
        ::setenv("KVEL3_SYSFS_ROOT", root_.c_str(), 1);
    }

private:
    ScratchDir folder_;
    std::string root_ = folder_.path().string();
};

// The body's command and payload of a frame the emulator received.
struct Sent {
    std::uint8_t command;
    Bytes payload;
};

inline Sent sent(const kvel3emu::Frame& frame)
{
    const Bytes& b = frame.body;
    if (b.size() < 5)
        return {0xFF, {}};
    return {b[2], Bytes(b.begin() + 3, b.end() - 2)};
}

// The emulator serving a device model, and a Device on its line.
class EmulatedDevice {
public:
    explicit EmulatedDevice(const kvel3emu::DeviceDescription& description = kvel3emu::sampleDevice())
        : model(withAdapterKey(description))
    {
        model.attach(emulator);
        emulator.start();
        device.connect(emulator.slavePath());
    }
    ~EmulatedDevice()
    {
        device.disconnect();
        emulator.stop();
    }

    // The frames received from index on.
    std::vector<Sent> sentFrom(std::size_t index) const
    {
        std::vector<Sent> result;
        const auto frames = emulator.frames();
        for (std::size_t i = index; i < frames.size(); ++i)
            result.push_back(sent(frames[i]));
        return result;
    }

    // The frames of command 0x40 or 0x50 from index on.
    std::vector<Bytes> rangePayloads(std::uint8_t command, std::size_t from) const
    {
        std::vector<Bytes> result;
        for (const Sent& s : sentFrom(from)) {
            if (s.command == command)
                result.push_back(s.payload);
        }
        return result;
    }

    kvel3emu::Emulator emulator;
    kvel3emu::DeviceModel model;
    Device device;

private:
    static kvel3emu::DeviceDescription withAdapterKey(kvel3emu::DeviceDescription description)
    {
        description.hostKey = adapterKey;
        return description;
    }
};

// A device with a flat folder of items of one type code, each count elements, in bank 1.
inline kvel3emu::DeviceDescription flatDevice(int items, std::uint8_t type, std::uint8_t count)
{
    kvel3emu::DeviceDescription description;
    description.root.name = "$DEVICE";
    for (int i = 0; i < items; ++i) {
        kvel3emu::Node item;
        item.name = "I" + std::to_string(i);
        item.type = type;
        item.bank = 1;
        item.count = count;
        description.root.children.push_back(item);
    }
    description.partSize = 250;
    return description;
}

} // namespace devicetest
