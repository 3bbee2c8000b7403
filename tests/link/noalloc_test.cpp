// Building, sending, receiving and checking a frame allocate nothing: global operator new
// is replaced here and counts the calls made on the calling thread.

#include "Emulator.h"
#include "ktprot/Protocol.h"
#include "movra/io/serialinterface.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

namespace {
thread_local bool counting = false;
thread_local long allocations = 0;
} // namespace

void* operator new(std::size_t size)
{
    if (counting)
        ++allocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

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
