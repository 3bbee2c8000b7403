#pragma once

// A device on the emulated line that holds no data items: connected, so that a recording
// samples it, and every selection names no item, so that each row is "0" for each selection
// and a sample needs no exchange with the device.

#include "tests/support/EmulatedDevice.h"

#include <gtest/gtest.h>

namespace recordingtest {

class ItemlessDevice {
public:
    ItemlessDevice() : line(devicetest::flatDevice(0, 0x30, 1)) { EXPECT_TRUE(line.device.ensureConnected()); }

    devicetest::EmulatedDevice line;
    Device& device = line.device;
};

} // namespace recordingtest
