// Several threads on one Device: exchanges, value writes, status, lookups across
// reconnects, and a caller that holds the Device lock around a sequence of calls.

#include "tests/support/EmulatedDevice.h"

#include "movra/xml/oxmlstream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <thread>

using namespace devicetest;

namespace {

::testing::Environment* const adapter = ::testing::AddGlobalTestEnvironment(new AdapterEnvironment);

TEST(DeviceThreads, ConcurrentUseStaysConsistent)
{
    EmulatedDevice emulated;
    Device& device = emulated.device;
    ASSERT_TRUE(device.ensureConnected());
    constexpr int rounds = 40;
    std::atomic<int> badValues{0};

    auto reader = [&] {
        for (int i = 0; i < rounds; ++i) {
            device.ensureConnected();
            device.requestUpdates({"1", "2"});
            device.handleUpdateRequests();
            const std::string values = device.getValues({"2"});
            if (values.empty())
                ++badValues;
        }
    };
    auto writer = [&] {
        for (int i = 0; i < rounds; ++i) {
            device.ensureConnected();
            device.setValue("2", std::to_string(1000 + i));
            device.handleWriteRequests();
        }
    };
    auto sequence = [&] {
        for (int i = 0; i < rounds; ++i) {
            // As a web request does: the whole sequence under the Device lock, so that the
            // entry found stays valid through the exchange.
            boost::recursive_mutex::scoped_lock lock(device.mutex);
            if (!device.ensureConnected())
                continue;
            FolderEntry* counter = device.findEntry(":$DEVICE:CNT");
            device.requestEntryUpdate(counter);
            device.handleUpdateRequests();
            if (device.getValueText(counter).empty() && device.isConnected())
                ++badValues;
            std::ostringstream text;
            movra::xml::oxmlstream out(text, true);
            device.writeStatus(out);
        }
    };
    auto reconnecter = [&] {
        for (int i = 0; i < 5; ++i) {
            device.disconnect();
            device.ensureConnected();
        }
    };

    std::vector<std::thread> threads;
    threads.emplace_back(reader);
    threads.emplace_back(reader);
    threads.emplace_back(writer);
    threads.emplace_back(sequence);
    threads.emplace_back(reconnecter);
    for (std::thread& t : threads)
        t.join();

    EXPECT_EQ(badValues.load(), 0);
    ASSERT_TRUE(device.ensureConnected());
    device.setValue("2", "77");
    device.handleWriteRequests();
    device.requestUpdates({"2"});
    device.handleUpdateRequests();
    EXPECT_EQ(device.getValues({"2"}), "77");
}

} // namespace
