// Building, sending, receiving and checking a frame allocate nothing: global operator new
// is replaced (CountingNew.cpp) and counts the calls made on the calling thread.

#include "ktprot/Protocol.h"
#include "movra/io/serialinterface.h"
#include "tests/support/CountingNew.h"
#include "tools/emulator/Emulator.h"

#include <gtest/gtest.h>

#include <cstdlib>

using alloccount::allocations;
using alloccount::counting;

TEST(LinkAllocations, ExchangesAllocateNothing)
{
    counting = true; // the count sees allocations at all
    static void* volatile sink;
    sink = ::operator new(8);
    ::operator delete(sink);
    counting = false;
    ASSERT_EQ(allocations, 1);
    allocations = 0;

    kvel3emu::Emulator emulator;
    emulator.setHandler(0x40, [](const kvel3emu::Request& r) {
        return kvel3emu::Reply{0x41, kvel3emu::Bytes(r.payload.empty() ? 0 : r.payload.back(), 0x10)};
    });
    emulator.start();
    Protocol link(movra::io::serialInterface::createByName(emulator.slavePath()));

    long exchanges = 0;
    for (int round = 0; round < 51; ++round) {
        counting = round > 0; // the first round warms up the stream and clock machinery
        link.beginFrame();
        link.putByte(0x40);
        link.putByte(1);
        link.putByte(0);
        link.putByte(0x10);
        link.putByte(100);
        link.endFrame();
        const int result = link.doTxRx(1000, 3);
        const bool good = result == 0 && link.replyCode() == 0x41 && link.replyPayloadLength() == 100;
        counting = false;
        ASSERT_TRUE(good) << result;
        exchanges += round > 0;
    }
    EXPECT_EQ(allocations, 0) << "over " << exchanges << " exchanges";
    emulator.stop();
}
