// The link's frame dumps: which lines go to the message stream and which to the dump stream,
// key bytes masked, and the stream handed back as it was.

#include "ktprot/ProtocolTrace.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iomanip>
#include <sstream>

namespace {

// A login request whose three key bytes and CRC (indexes 5 to 7) are masked.
const std::uint8_t request[] = {0x10, 0x02, 0x05, 0xff, 0x13, 0x42, 0xac, 0x9a, 0x10, 0x03};
// A stale reply that echoes the key: its payload and CRC are masked.
const std::uint8_t reply[] = {0x00, 0x04, 0x14, 0x42, 0x01, 0x02};

TEST(ProtocolTrace, FailedAndStaleExchangesDumpTheirFramesOnTheDumpStream)
{
    std::ostringstream message, dump;
    traceReceiveFailed(message, dump, {request, 10, -1, -1});
    EXPECT_EQ(message.str(), "doTxRx() rx error\nlast Tx packet was:\n");
    EXPECT_EQ(dump.str(), "10 02 05 ff 13 42 ac 9a 10 03 \n");

    std::ostringstream staleMessage, staleDump;
    traceStaleReply(staleMessage, staleDump, {request, 10, 5, 8}, {reply, 6, 3, 6});
    EXPECT_EQ(staleMessage.str(), "doTxRx() old seq -> restart Rx\nlast Tx packet was:\n");
    EXPECT_EQ(staleDump.str(), "10 02 05 ff 13 ** ** ** 10 03 \nlast Rx packet was:\n00 04 14 ** ** ** \n");
}

TEST(ProtocolTrace, DumpLeavesTheStreamInDecimalWithItsFill)
{
    std::ostringstream out;
    out.fill('*');
    traceFrameDump(out, {request, 3, -1, -1});
    out << 10 << std::setw(3) << 7;
    EXPECT_EQ(out.str(), "10 02 05 \n10**7");
}

} // namespace
