// The link over a real serial port (a pseudo-terminal) against the device emulator,
// with the emulator's faults.

#include "ktprot/Protocol.h"
#include "movra/exception/io_error.h"
#include "movra/io/serialinterface.h"
#include "tests/support/EmulatorProcess.h"
#include "tests/support/LinkFrames.h"
#include "tests/support/ScratchDir.h"
#include "tools/emulator/Emulator.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

using kvel3emu::Fault;
using linktest::Bytes;
using movra::exception::io_error;
using movra::io::serialInterface;

namespace {

// A frame with nothing between its DLE STX and DLE ETX. The link sends one to answer a reply
// carrying an older sequence byte, as the fault cases below show.
const Bytes emptyFrame = {0x10, 0x02, 0x10, 0x03};
// How long framesFrom waits for the emulator to log frames before its expectation fails.
constexpr std::chrono::seconds patience{10};

class OnEmulator : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The emulator must be started before its slave path can be opened. The Protocol takes the
        // port, so line is kept only as a raw handle for writing wake-up noise.
        emulator.start();
        line = serialInterface::createByName(emulator.slavePath());
        link = std::make_unique<Protocol>(line);
    }
    void TearDown() override
    {
        // The link, and with it the port, is destroyed first, so the emulator stops with the line
        // already closed.
        link.reset();
        emulator.stop();
    }

    void request(std::uint8_t command, const Bytes& payload) { linktest::request(*link, command, payload); }
    Bytes sentFrame() const { return linktest::sentFrame(*link); }
    Bytes replyPayload() const { return linktest::replyPayload(*link); }

    // The frames the emulator received from the index on, once there are count of them.
    std::vector<Bytes> framesFrom(std::size_t index, std::size_t count)
    {
        // Waits until index + count frames exist in total. It returns every frame from index on,
        // so arrivals beyond count would also show in the comparison.
        EXPECT_TRUE(emulator.waitForFrames(index + count, patience));
        std::vector<Bytes> wires;
        const auto frames = emulator.frames();
        for (std::size_t i = index; i < frames.size(); ++i)
            wires.push_back(frames[i].wire);
        return wires;
    }

    kvel3emu::Emulator emulator;
    serialInterface* line = nullptr; // owned by the link
    std::unique_ptr<Protocol> link;
};

} // namespace

TEST_F(OnEmulator, PingAfterWakeUpNoise)
{
    const ScratchDir logDir;
    const std::string logFile = logDir / "frames.log";
    emulator.setLogFile(logFile);

    const Bytes wakeUp(84, 'x');
    // 84 bytes of noise before the first frame. The emulator logs exactly one frame afterwards, so
    // the noise did not turn into a frame.
    ASSERT_EQ(line->send(wakeUp.data(), static_cast<std::uint32_t>(wakeUp.size())), 84);

    request(0x00, {});
    ASSERT_EQ(link->doTxRx(1000, 0), 0);
    EXPECT_EQ(link->replyCode(), 0x01);
    EXPECT_EQ(link->replyPayloadLength(), 0);
    EXPECT_EQ(framesFrom(0, 1), (std::vector<Bytes>{{0x10, 0x02, 0x01, 0xFF, 0x00, 0x61, 0xF0, 0x10, 0x03}}));
    std::string logged;
    std::getline(std::ifstream(logFile), logged);
    // The log line is "rx" followed by each received byte as two lower-case hex digits and a
    // trailing space.
    EXPECT_EQ(logged, "rx 10 02 01 ff 00 61 f0 10 03 ");

    // Command 0x00 echoes its payload, so DLE, STX, ETX and flow-control bytes all come back
    // unchanged.
    const Bytes random = {0x10, 0x10, 0x03, 0x02, 0x1B, 0x11, 0x13, 0x00, 0xFF, 0x10};
    request(0x00, random);
    ASSERT_EQ(link->doTxRx(1000, 0), 0);
    EXPECT_EQ(replyPayload(), random);
}

TEST_F(OnEmulator, StuffedValuesSurviveBothWays)
{
    // Any 0x7E request is answered with code 0x7F and the same payload.
    emulator.setHandler(0x7E, [](const kvel3emu::Request& r) { return kvel3emu::Reply{0x7F, r.payload}; });
    const Bytes values = {0x10, 0x03, 0x10, 0x10, 0x10, 0x02, 0x10, 0x1B, 0x10};
    request(0x7E, values);
    ASSERT_EQ(link->doTxRx(1000, 0), 0);
    EXPECT_EQ(link->replyCode(), 0x7F);
    EXPECT_EQ(replyPayload(), values);
    const auto frames = emulator.frames();
    ASSERT_EQ(frames.size(), 1u);
    // The logged body holds three header bytes, the payload, then two CRC bytes. The payload slice
    // must equal the plain values, so the emulator removed the stuffing the link added.
    EXPECT_EQ(Bytes(frames[0].body.begin() + 3, frames[0].body.end() - 2), values);
    EXPECT_TRUE(frames[0].crcOk());
}

TEST_F(OnEmulator, RecoversFromOneBadReply)
{
    // A late reply misses the first attempt's 400 ms but comes within the second's.
    emulator.setLateDelay(std::chrono::milliseconds(600));
    struct Case {
        Fault fault;
        const char* name;
        bool emptyFrameBetween; // the stale reply is answered by an empty frame
    };
    const Case cases[] = {
        {Fault::drop, "dropped", false},
        {Fault::corrupt, "corrupted", false},
        {Fault::outOfSequence, "out of sequence", true},
        {Fault::late, "late", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = emulator.frameCount();
        emulator.inject(c.fault);
        // The first payload byte is the current frame count, so each round echoes a payload that
        // differs from every earlier round's.
        const Bytes payload = {static_cast<std::uint8_t>(before), 0x10};
        request(0x00, payload);
        const Bytes frame = sentFrame();
        // Each attempt gets 400 ms with up to 3 retries. The fault spoils only the first reply,
        // the second attempt succeeds, and the success leaves the error count at 0.
        ASSERT_EQ(link->doTxRx(400, 3), 0);
        EXPECT_EQ(replyPayload(), payload);
        EXPECT_EQ(link->errorCount(), 0);
        // The retry sends the request again, with the same sequence byte.
        EXPECT_EQ(framesFrom(before, c.emptyFrameBetween ? 3 : 2), c.emptyFrameBetween
                                                                       ? (std::vector<Bytes>{frame, emptyFrame, frame})
                                                                       : (std::vector<Bytes>{frame, frame}));
    }

    // The second answer to the late request is still on the line: the next exchange
    // takes it for what it is and waits for its own reply.
    const std::size_t before = emulator.frameCount();
    request(0x00, {0x42});
    const Bytes frame = sentFrame();
    ASSERT_EQ(link->doTxRx(1000, 3), 0);
    EXPECT_EQ(replyPayload(), Bytes{0x42});
    // The leftover answer makes the link send one empty frame after this request and then read its
    // own reply. It never sends the request a second time.
    EXPECT_EQ(framesFrom(before, 2), (std::vector<Bytes>{frame, emptyFrame}));
}

TEST_F(OnEmulator, SilenceTimesOutAndTheErrorLimitThrows)
{
    emulator.inject(Fault::silence, 100);
    request(0x00, {1});
    testing::internal::CaptureStderr();
    // Each attempt gets 30 ms with 3 retries. All four attempts time out, so the result is 102 and
    // the count reaches 5, one below the limit. That is why the next exchange's first failure
    // throws.
    EXPECT_EQ(link->doTxRx(30, 3), 102);
    const std::string trace = testing::internal::GetCapturedStderr();
    EXPECT_NE(trace.find("KTPROT_RX_TIMEOUT"), std::string::npos);
    EXPECT_EQ(link->errorCount(), 5);

    request(0x00, {2});
    testing::internal::CaptureStderr();
    EXPECT_THROW(link->doTxRx(30, 3), io_error);
    testing::internal::GetCapturedStderr();
}

TEST_F(OnEmulator, HangUpIsAnIoError)
{
    request(0x00, {});
    ASSERT_EQ(link->doTxRx(1000, 0), 0);
    // The exchange before the hang-up works. After it the link must raise io_error with EIO rather
    // than return a timeout code.
    emulator.hangUp();
    request(0x00, {});
    try {
        link->doTxRx(100, 3);
        FAIL() << "no io_error";
    } catch (const io_error& e) {
        EXPECT_EQ(e.code(), EIO);
    }
}

TEST(EmulatorProgram, ServesUntilItsInputCloses)
{
    EmulatorProcess emulator;
    const std::string& path = emulator.path();
    // The emulator running as a separate program serves on a pty slave, whose path it reports.
    ASSERT_EQ(path.rfind("/dev/pts/", 0), 0u) << path;

    {
        // The Protocol owns the port and is destroyed at the end of this block, closing the line.
        // The program must then exit with status 0.
        Protocol link(serialInterface::createByName(path));
        link.beginFrame();
        // The frame is built by hand: command 0x00, then the single payload byte 0x5A.
        link.putByte(0x00);
        link.putByte(0x5A);
        link.endFrame();
        ASSERT_EQ(link.doTxRx(1000, 1), 0);
        EXPECT_EQ(link.replyCode(), 0x01);
    }

    EXPECT_EQ(emulator.finish(), 0);
}
