// The link against a scripted line: frames byte for byte, the receive state machine, the
// frame check, the exchange and the error limit. Expected frames are built with the
// emulator's framing, which shares no code with the link.

#include "tests/support/LinkFrames.h"
#include "tests/support/ScriptedPort.h"

#include "ktprot/Protocol.h"
#include "movra/exception/io_error.h"
#include "tools/emulator/Frames.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using linktest::Bytes;
using movra::exception::io_error;

namespace {

// A link on a scripted line.
struct Harness {
    // The Protocol takes ownership of the ScriptedPort. port keeps a raw pointer for scripting
    // reads and inspecting sends, and it is valid only while link lives.
    Harness()
    {
        auto scripted = std::make_unique<ScriptedPort>();
        port = scripted.get();
        link = std::make_unique<Protocol>(std::move(scripted));
    }

    void request(std::uint8_t command, const Bytes& payload) { linktest::request(*link, command, payload); }

    Bytes sentFrame() const { return linktest::sentFrame(*link); }
    Bytes receivedBody() const { return linktest::receivedBody(*link); }

    // The device's reply to the current request, as it goes on the line.
    Bytes reply(std::uint8_t code, const Bytes& payload, int sequenceOffset = 0) const
    {
        // Uses the link's current sequence byte plus sequenceOffset. An offset of -1 gives the
        // reply to the previous request, which the link treats as stale.
        return kvel3emu::encodeFrame(
            kvel3emu::replyBody(static_cast<std::uint8_t>(link->sequence() + sequenceOffset), code, payload));
    }

    ScriptedPort* port;
    std::unique_ptr<Protocol> link;
};

// Combines the gtest fixture with one Harness. Tests that need a clean link for each case build a
// Harness of their own.
class Link : public ::testing::Test, public Harness {};

const Bytes emptyFrame = {0x10, 0x02, 0x10, 0x03};

} // namespace

TEST_F(Link, WorkedFrames)
{
    request(0x00, {});
    // The first request has sequence 1. The body is 01, FF, command 00, then the CRC low byte
    // first, all framed by DLE STX and DLE ETX.
    EXPECT_EQ(sentFrame(), (Bytes{0x10, 0x02, 0x01, 0xFF, 0x00, 0x61, 0xF0, 0x10, 0x03}));

    // Fourteen more requests bring the sequence to 0x10. The sequence, command and payload bytes
    // then each equal DLE, and each is sent as 10 1B.
    for (int i = 2; i < 0x10; ++i)
        request(0x00, {});
    request(0x10, {0x10});
    EXPECT_EQ(link->sequence(), 0x10);
    EXPECT_EQ(sentFrame(), (Bytes{0x10, 0x02, 0x10, 0x1B, 0xFF, 0x10, 0x1B, 0x10, 0x1B, 0x38, 0xD8, 0x10, 0x03}));
}

TEST_F(Link, StuffsPayloadAndCrcBytes)
{
    const char digits[] = "123456789";
    // The check value over the nine ASCII digits fixes the CRC before it is used to build the
    // expected frames.
    ASSERT_EQ(kvel3emu::crc16(reinterpret_cast<const std::uint8_t*>(digits), 9), 0x4B37);

    request(0x40, {0x10, 0x03, 0x10, 0x10});
    Bytes body = {0x01, 0xFF, 0x40, 0x10, 0x03, 0x10, 0x10};
    std::uint16_t crc = kvel3emu::crc16(body.data(), body.size());
    body.push_back(static_cast<std::uint8_t>(crc));
    body.push_back(static_cast<std::uint8_t>(crc >> 8));
    EXPECT_EQ(sentFrame(), kvel3emu::encodeFrame(body));
    // Each of the three 0x10 bytes gains one stuffing byte. The frame is therefore 2 start bytes,
    // the 9-byte body, 3 extra bytes and 2 end bytes: 16 in all.
    EXPECT_EQ(sentFrame().size(), 2 + body.size() + 3 + 2);

    // A payload whose CRC has a byte 0x10: that byte is stuffed too.
    bool seen = false;
    // Tries one-byte payloads until a CRC byte equals 0x10. The sequence grows with every request,
    // so it is read back from the link for each body.
    for (int value = 0; value < 256 && !seen; ++value) {
        request(0x40, {static_cast<std::uint8_t>(value)});
        Bytes b = {link->sequence(), 0xFF, 0x40, static_cast<std::uint8_t>(value)};
        crc = kvel3emu::crc16(b.data(), b.size());
        if ((crc & 0xFF) != 0x10 && (crc >> 8) != 0x10)
            continue;
        seen = true;
        b.push_back(static_cast<std::uint8_t>(crc));
        b.push_back(static_cast<std::uint8_t>(crc >> 8));
        EXPECT_EQ(sentFrame(), kvel3emu::encodeFrame(b));
    }
    EXPECT_TRUE(seen);
}

TEST_F(Link, EmptyFrameLeavesRequestAndSequence)
{
    request(0x00, {1, 2});
    const Bytes before = sentFrame();
    testing::internal::CaptureStderr();
    // The empty frame goes out on its own and leaves the stored request frame and the sequence
    // counter untouched.
    link->transmitEmptyFrame();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "transmitEmptyFrame()\n");
    ASSERT_EQ(port->sent.size(), 1u);
    EXPECT_EQ(port->sent[0], emptyFrame);
    EXPECT_EQ(sentFrame(), before);
    EXPECT_EQ(link->sequence(), 1);
}

TEST_F(Link, ReceiveStateMachine)
{
    struct Case {
        const char* name;
        std::vector<Bytes> reads; // an empty read times out
        bool lastUsesUpTime;
        int result;
        Bytes body;
        std::string trace;
    };
    // Each case scripts the reads that one receiveFrame sees. DLE 1B is a stuffed DLE, DLE STX
    // starts or restarts a frame, and DLE ETX ends it. DLE DLE abandons the frame, and its second
    // DLE can begin the next one. Any other byte after DLE is dropped, so that frame never ends.
    // Trace A marks a read that timed out, and B marks a budget used up after a read.
    const Case cases[] = {
        {"noise before the frame",
         {{0x78, 0x02, 0x1B, 0x03, 0x10, 0x41, 0x10, 0x10, 0x02, 0xAA, 0xBB, 0x10, 0x03}},
         false,
         0,
         {0xAA, 0xBB},
         ""},
        {"stuffed DLE", {{0x10, 0x02, 0xAA, 0x10, 0x1B, 0xBB, 0x10, 0x03}}, false, 0, {0xAA, 0x10, 0xBB}, ""},
        {"DLE STX restarts", {{0x10, 0x02, 0xAA, 0xBB, 0x10, 0x02, 0xCC, 0x10, 0x03}}, false, 0, {0xCC}, ""},
        {"DLE DLE leaves the frame", {{0x10, 0x02, 0xAA, 0x10, 0x10, 0x02, 0xDD, 0x10, 0x03}}, false, 0, {0xDD}, ""},
        {"bytes after DLE inside are ignored",
         {{0x10, 0x02, 0xAA, 0x10, 0x41, 0xBB, 0x10, 0x03}, {}},
         false,
         102,
         {0xAA},
         "KTPROT_RX_TIMEOUT A\n"},
        {"split over reads", {{0x10, 0x02, 0xAA}, {0xBB, 0x10}, {0x03}}, false, 0, {0xAA, 0xBB}, ""},
        {"no end, next read empty", {{0x10, 0x02, 0xAA}, {}}, false, 102, {0xAA}, "KTPROT_RX_TIMEOUT A\n"},
        {"no end, time used up", {{0x10, 0x02, 0xAA}}, true, 102, {0xAA}, "KTPROT_RX_TIMEOUT B\n"},
        {"control bytes are data",
         {{0x10, 0x02, 0x11, 0x13, 0x03, 0x02, 0x1B, 0x10, 0x03}},
         false,
         0,
         {0x11, 0x13, 0x03, 0x02, 0x1B},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh link for every case, so no leftover bytes, state or error count carry across
        // cases.
        Harness fresh;
        for (std::size_t i = 0; i < c.reads.size(); ++i) {
            if (c.reads[i].empty())
                fresh.port->timeout();
            else
                fresh.port->bytes(c.reads[i], c.lastUsesUpTime && i + 1 == c.reads.size());
        }
        testing::internal::CaptureStderr();
        EXPECT_EQ(fresh.link->receiveFrame(1000), c.result);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.trace);
        EXPECT_EQ(fresh.receivedBody(), c.body);
        // Every failed receive counts exactly one error.
        EXPECT_EQ(fresh.link->errorCount(), c.result == 0 ? 0 : 1);
    }

    // A failing read gives 101 and KTPROT_RX_ERROR, not the timeout code.
    port->failure();
    testing::internal::CaptureStderr();
    EXPECT_EQ(link->receiveFrame(1000), 101);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "KTPROT_RX_ERROR\n");
}

TEST_F(Link, FramesAfterACompleteFrameWaitForTheNextReceive)
{
    Bytes line = kvel3emu::encodeFrame({1, 2, 3});
    const Bytes second = kvel3emu::encodeFrame({4, 5, 6});
    line.insert(line.end(), second.begin(), second.end());
    port->bytes(line);
    // A completed receive resets the reply position from 7 to 0.
    link->setReplyPosition(7);
    ASSERT_EQ(link->receiveFrame(100), 0);
    EXPECT_EQ(receivedBody(), (Bytes{1, 2, 3}));
    EXPECT_EQ(link->replyPosition(), 0);
    ASSERT_EQ(link->receiveFrame(100), 0);
    EXPECT_EQ(receivedBody(), (Bytes{4, 5, 6}));
    // Both frames arrived in one read. The second comes from bytes the link already holds, without
    // another receive on the port.
    EXPECT_EQ(port->receives, 1);
}

TEST_F(Link, OverlongFrameIsAReceiveErrorAndTheNextFrameIsIntact)
{
    // A 5000-byte body overflows the receive buffer. The link reports 101 with the received length
    // stopped at bufferSize, and the frame that follows is still received whole.
    Bytes line = {0x10, 0x02};
    line.insert(line.end(), 5000, 0x55);
    line.push_back(0x10);
    line.push_back(0x03);
    const Bytes good = kvel3emu::encodeFrame({7, 8, 9});
    line.insert(line.end(), good.begin(), good.end());
    port->bytes(line);

    testing::internal::CaptureStderr();
    EXPECT_EQ(link->receiveFrame(100), 101);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "KTPROT_RX_ERROR\n");
    EXPECT_EQ(link->receivedLength(), Protocol::bufferSize);
    ASSERT_EQ(link->receiveFrame(100), 0);
    EXPECT_EQ(receivedBody(), (Bytes{7, 8, 9}));
}

TEST_F(Link, CheckFrame)
{
    // This request gives the link sequence 1, which the replies below are checked against.
    request(0x00, {});
    struct Case {
        Bytes line;
        int result;
        std::string trace;
    };
    Bytes badCrc = kvel3emu::replyBody(1, 0x01, {5});
    // Flips one bit of the final CRC byte while leaving the rest of the body intact.
    badCrc.back() ^= 0x01;
    const Case cases[] = {
        {kvel3emu::encodeFrame({0, 1, 0x01, 0}), 101, "check_frame rx size to small\n"},
        {kvel3emu::encodeFrame(badCrc), 103, "check_frame crc error\n"},
        {reply(0x01, {5}, -1), 104, "check_frame txseq!=rxseq\n            1!=0\n"},
        {reply(0x01, {5}), 0, ""},
    };
    // Tracks the expected count: each failed check adds one, and the passing check clears it to 0.
    int errors = 0;
    for (const Case& c : cases) {
        port->bytes(c.line);
        ASSERT_EQ(link->receiveFrame(100), 0);
        testing::internal::CaptureStderr();
        EXPECT_EQ(link->check_frame(), c.result);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.trace);
        errors = c.result == 0 ? 0 : errors + 1;
        EXPECT_EQ(link->errorCount(), errors);
    }
    EXPECT_EQ(link->replyCode(), 0x01);
    EXPECT_EQ(link->replyPayloadLength(), 1);
    // After one payload byte the position is 4, so the payload starts after three header bytes.
    link->startReply();
    EXPECT_EQ(link->takeReplyByte(), 5);
    EXPECT_EQ(link->replyPosition(), 4);
}

TEST_F(Link, SixthConsecutiveErrorThrows)
{
    // Five errors in a row are tolerated and the sixth throws. clearErrors then brings the count
    // back to 0.
    for (int i = 0; i < 5; ++i)
        link->countError();
    try {
        link->countError();
        FAIL() << "no io_error";
    } catch (const io_error& e) {
        EXPECT_STREQ(e.what(), "error : ktprot/Protocol: to many errors");
    }
    link->clearErrors();
    EXPECT_EQ(link->errorCount(), 0);
}

TEST_F(Link, SilentDeviceFailsOneExchangeAndTheNextThrows)
{
    request(0x40, {1, 0, 0, 4});
    testing::internal::CaptureStderr();
    // Nothing is scripted, so every read times out. The same frame is sent four times (the first
    // try and 3 retries), and the port is purged and drained once. The count ends at 5, one short
    // of the limit, so the next exchange throws at its first failure.
    EXPECT_EQ(link->doTxRx(100, 3), 102);
    const std::string trace = testing::internal::GetCapturedStderr();
    EXPECT_NE(trace.find("doTxRx() rx error\nlast Tx packet was:\n10 02 01 ff 40 01 00 00 04 "), std::string::npos);
    EXPECT_EQ(link->errorCount(), 5);
    ASSERT_EQ(port->sent.size(), 4u);
    for (const Bytes& frame : port->sent)
        EXPECT_EQ(frame, sentFrame());
    EXPECT_EQ(port->purges, 1);
    EXPECT_EQ(port->drains, 1);

    request(0x40, {1, 0, 0, 4});
    EXPECT_THROW(link->doTxRx(100, 3), io_error);
}

TEST_F(Link, StaleReplyCostsNoAttemptAndTheRetrySendsTheRequestAgain)
{
    request(0x10, {0});
    const Bytes requestFrame = sentFrame();
    // The link answers the stale reply with an empty frame and keeps reading in the same attempt.
    // With 1 retry it still has an attempt left to resend the request and take the good reply.
    port->bytes(reply(0x12, {}, -1)); // an old reply
    port->timeout();                  // nothing more for this attempt
    port->bytes(reply(0x12, {0xAB}));
    testing::internal::CaptureStderr();
    EXPECT_EQ(link->doTxRx(300, 1), 0);
    const std::string trace = testing::internal::GetCapturedStderr();
    EXPECT_NE(trace.find("doTxRx() old seq -> restart Rx\n"), std::string::npos);
    EXPECT_NE(trace.find("transmitEmptyFrame()\n"), std::string::npos);
    EXPECT_EQ(port->sent, (std::vector<Bytes>{requestFrame, emptyFrame, requestFrame}));
    EXPECT_EQ(link->replyCode(), 0x12);
    EXPECT_EQ(link->errorCount(), 0);
}

TEST_F(Link, SixStaleRepliesInARowThrow)
{
    request(0x00, {});
    // Each stale reply adds an error without using an attempt. The sixth hits the limit and throws
    // before a sixth empty frame is sent.
    for (int i = 0; i < 6; ++i)
        port->bytes(reply(0x01, {}, -1));
    testing::internal::CaptureStderr();
    EXPECT_THROW(link->doTxRx(100, 3), io_error);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(port->sent.size(), 6u); // the request and five empty frames
}

TEST_F(Link, CorruptReplyIsRetried)
{
    request(0x00, {});
    Bytes body = kvel3emu::replyBody(link->sequence(), 0x01, {});
    // Flips one bit of the third body byte without updating the CRC. The check fails, the request
    // is sent once more, and the following good reply is accepted.
    body[2] ^= 0x40;
    port->bytes(kvel3emu::encodeFrame(body));
    port->bytes(reply(0x01, {}));
    testing::internal::CaptureStderr();
    EXPECT_EQ(link->doTxRx(100, 3), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("doTxRx() check rx error\n"), std::string::npos);
    EXPECT_EQ(port->sent.size(), 2u);
}

TEST_F(Link, LineThatTakesPartOfAFrameIsASendError)
{
    // The scripted line takes only 3 bytes of each send. Both attempts fail with tx error, no
    // receive is tried, and the result is 100. Only the failed exchange adds to the error count.
    port->acceptBytes = 3;
    request(0x00, {});
    testing::internal::CaptureStderr();
    EXPECT_EQ(link->doTxRx(100, 1), 100);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "doTxRx() tx error\ndoTxRx() tx error\n");
    EXPECT_EQ(port->receives, 0);
    EXPECT_EQ(link->errorCount(), 1); // only the failed exchange counts
}

TEST_F(Link, RequestTooLargeForTheBufferIsNeverSent)
{
    link->beginFrame();
    // bufferSize DLE bytes would stuff to twice that. endFrame keeps transmitLength within
    // bufferSize, and transmit returns 100 without writing anything.
    for (int i = 0; i < Protocol::bufferSize; ++i)
        link->putByte(0x10);
    link->endFrame();
    EXPECT_LE(link->transmitLength(), Protocol::bufferSize);
    EXPECT_EQ(link->transmit(), 100);
    EXPECT_TRUE(port->sent.empty());

    // A new request after the oversized one is built and sent normally.
    request(0x00, {}); // the next frame is whole again
    EXPECT_EQ(link->transmit(), 0);
}
