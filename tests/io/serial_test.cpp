/*
 * Tests the serial port wrapper against a pseudo-terminal. The fixture holds the master end and
 * the port opens the matching slave by path, so bytes written on one side are read on the other.
 * Checks cover refusing non-terminals with errno codes in io_error, the raw line settings and
 * their restoration on close, control bytes passing unchanged, the time budget that receive and
 * receivePart hand back, fill, purge and drain, and io_error after a hang-up.
 */
#include "movra/exception/io_error.h"
#include "movra/io/serialinterface.h"
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

using movra::exception::io_error;
using movra::io::serialInterface;

namespace {

// The master side of a pseudo-terminal; the port under test opens the slave.
class PtyLine : public ::testing::Test {
protected:
    void SetUp() override
    {
        // O_NOCTTY keeps the pty from becoming the test process's controlling terminal. grantpt
        // and unlockpt must both succeed before the slave can be opened.
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(::grantpt(master), 0);
        ASSERT_EQ(::unlockpt(master), 0);
        char name[128];
        ASSERT_EQ(::ptsname_r(master, name, sizeof name), 0);
        slavePath = name;
        // createByName throws io_error if the open fails, which fails SetUp before any test body
        // runs.
        port.reset(serialInterface::createByName(slavePath));
    }
    void TearDown() override
    {
        // The port is closed before the master, so its restoring of the settings on close happens
        // while the pty pair is still open.
        port.reset();
        if (master >= 0)
            ::close(master);
    }

    // Collects bytes in chunks of up to 256 until count have arrived, or until 5 s pass with no
    // input or a read fails. A shorter result means the port sent too little.
    std::vector<std::uint8_t> readMaster(std::size_t count)
    {
        std::vector<std::uint8_t> bytes;
        while (bytes.size() < count) {
            pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, 5000) <= 0)
                break;
            std::uint8_t buffer[256];
            ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n <= 0)
                break;
            bytes.insert(bytes.end(), buffer, buffer + n);
        }
        return bytes;
    }

    void writeMaster(const std::vector<std::uint8_t>& bytes)
    {
        ASSERT_EQ(::write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    // Waits until the port's side has input, so that a purge or a zero-time read sees it.
    void awaitInput()
    {
        // Polls the port's own descriptor rather than the master, because bytes written to the
        // master may not yet be readable on the slave.
        pollfd p{port->fd(), POLLIN, 0};
        ASSERT_EQ(::poll(&p, 1, 5000), 1);
    }

    termios lineSettings()
    {
        termios t{};
        ::tcgetattr(port->fd(), &t);
        return t;
    }

    int master = -1;
    std::string slavePath;
    std::unique_ptr<serialInterface> port;
};

// Returns the io_error text if opening throws. Otherwise it deletes the port at once and returns
// "opened". Any other exception type escapes to the test.
std::string openFailure(const std::string& name)
{
    try {
        delete serialInterface::createByName(name);
    } catch (const io_error& e) {
        return e.what();
    }
    return "opened";
}

} // namespace

TEST(SerialOpen, RefusesWhatIsNotATerminal)
{
    const std::string failed = ": serialInterface::createByName() - open failed";
    // A missing name and an empty one both fail in open() itself, so the carried code is ENOENT.
    EXPECT_EQ(openFailure("no-such-port-kvel3"), "error #" + std::to_string(ENOENT) + failed);
    EXPECT_EQ(openFailure(""), "error #" + std::to_string(ENOENT) + failed);

    const ScratchDir scratch;
    const std::string dir = scratch.path().string();
    const std::string file = scratch / "COM1";
    std::ofstream(file) << "x";
    const std::string notTty = "error #" + std::to_string(ENOTTY) + failed;
    // These all open but are no terminal, so the code is ENOTTY: a regular file, a directory,
    // /dev/null, and "null", which the port resolves to the same device.
    EXPECT_EQ(openFailure(file), notTty);
    EXPECT_EQ(openFailure(dir), notTty);
    EXPECT_EQ(openFailure("/dev/null"), notTty); // a character device, but no terminal
    EXPECT_EQ(openFailure("null"), notTty);      // the same by its bare name
}

TEST_F(PtyLine, OpensRawAt9600For8N1AloneAndRestoresOnClose)
{
    // Just after opening, the line is 9600 baud, 8 data bits, no parity, 1 stop bit and no
    // hardware or software flow control. It is fully raw: no CR translation or stripping, no
    // canonical mode, echo or signals, and no output processing.
    termios t = lineSettings();
    EXPECT_EQ(::cfgetospeed(&t), B9600);
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL | ISTRIP), 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);

    // The line is for one user at a time.
    EXPECT_EQ(openFailure(slavePath),
              "error #" + std::to_string(EWOULDBLOCK) + ": serialInterface::createByName() - open failed");

    // The wake-up's line settings, then back to the settings found at opening.
    port->setBaudRate(300);
    port->setParity(serialInterface::oddParity);
    t = lineSettings();
    EXPECT_EQ(::cfgetospeed(&t), B300);
    // A pseudo-terminal keeps no parity bit (its driver clears PARENB), only its kind.
    EXPECT_EQ(t.c_cflag & PARODD, static_cast<tcflag_t>(PARODD));
    // Switching to no parity clears PARODD as well as PARENB, so the earlier odd setting does not
    // linger.
    port->setBaudRate(38400);
    port->setParity(serialInterface::noParity);
    port->setRtsToggle(); // no such mode on a pseudo-terminal: nothing changes
    t = lineSettings();
    EXPECT_EQ(::cfgetospeed(&t), B38400);
    EXPECT_EQ(t.c_cflag & (PARENB | PARODD), 0u);
    port->setBaudRate(300);
    port->setParity(serialInterface::oddParity);
    ASSERT_EQ(::tcgetattr(master, &t), 0); // the master reads the slave's settings
    EXPECT_EQ(::cfgetospeed(&t), B300);

    // Destroying the port puts back the 9600-baud, no-parity settings found at opening, even
    // though two sets of changes were made since.
    port.reset();
    ASSERT_EQ(::tcgetattr(master, &t), 0);
    EXPECT_EQ(::cfgetospeed(&t), B9600);
    EXPECT_EQ(t.c_cflag & (PARENB | PARODD), 0u);
}

TEST_F(PtyLine, ControlBytesPassUnchangedBothWays)
{
    // The bytes include XON and XOFF (0x11, 0x13), 0x03, NUL, LF, CR and DEL, which a cooked line
    // would act on or translate. Raw mode must pass every one of them in both directions.
    const std::vector<std::uint8_t> bytes = {0x11, 0x13, 0x03, 0x00, 0x0A, 0x0D, 0x7F, 0x1C, 0xFF, 0x10};
    EXPECT_EQ(port->send(bytes.data(), static_cast<std::uint32_t>(bytes.size())), static_cast<int>(bytes.size()));
    EXPECT_EQ(readMaster(bytes.size()), bytes);

    writeMaster(bytes);
    std::uint8_t buffer[64];
    int timeout = 2000;
    int total = 0;
    // receive may return fewer bytes than asked. The loop therefore moves along the buffer and
    // keeps going until all ten arrive or the shared timeout, which each call reduces, runs out.
    while (total < static_cast<int>(bytes.size()) && timeout > 0)
        total += port->receive(buffer + total, sizeof buffer - total, timeout, 1);
    ASSERT_EQ(total, static_cast<int>(bytes.size()));
    EXPECT_EQ(std::vector<std::uint8_t>(buffer, buffer + total), bytes);
}

TEST_F(PtyLine, ReceiveHandsBackTheTimeLeft)
{
    std::uint8_t buffer[16];
    int timeout = 0;
    // With no input, a budget of 0 and one of 30 ms both give zero bytes and leave nothing of the
    // budget.
    EXPECT_EQ(port->receive(buffer, sizeof buffer, timeout, 1), 0);
    EXPECT_EQ(timeout, 0);

    timeout = 30;
    EXPECT_EQ(port->receive(buffer, sizeof buffer, timeout, 1), 0);
    EXPECT_EQ(timeout, 0);

    writeMaster({1, 2, 3});
    timeout = 10000;
    // With data waiting, the call returns well before its 10 s, leaving a remainder that is
    // positive but below the start.
    EXPECT_EQ(port->receive(buffer, sizeof buffer, timeout, 1) > 0, true);
    EXPECT_GT(timeout, 0);
    EXPECT_LT(timeout, 10000);

    // A zero budget still delivers what is waiting.
    writeMaster({4, 5});
    awaitInput();
    int budget = 0;
    EXPECT_EQ(port->receivePart(buffer, sizeof buffer, budget), 2);
    // With nothing waiting, each receivePart takes 10 ms off the budget without going below zero:
    // 25 becomes 15, and 5 becomes 0.
    budget = 25;
    port->receivePart(buffer, sizeof buffer, budget);
    EXPECT_EQ(budget, 15);
    budget = 5;
    port->receivePart(buffer, sizeof buffer, budget);
    EXPECT_EQ(budget, 0);
}

TEST_F(PtyLine, FillTopsUpItsBuffer)
{
    writeMaster({1, 2, 3, 4, 5});
    awaitInput();
    int timeout = 2000;
    // fill returns how many bytes its buffer holds once it has at least the count asked for. The
    // second fill(3) is already satisfied and still gives 3. fill(100) with no time left gives
    // whatever it holds, which is at least those 3.
    EXPECT_EQ(port->fill(3, timeout), 3);
    EXPECT_EQ(port->fill(3, timeout), 3);
    timeout = 0;
    EXPECT_EQ(port->fill(100, timeout) >= 3, true);
}

TEST_F(PtyLine, PurgeDropsUnreadInputAndDrainReturns)
{
    writeMaster({9, 9, 9});
    awaitInput();
    // Purging both directions discards the three bytes already waiting on the port's side, so a
    // zero-time receive then finds nothing.
    port->purge(true, true);
    std::uint8_t buffer[8];
    int timeout = 0;
    EXPECT_EQ(port->receive(buffer, sizeof buffer, timeout, 1), 0);
    const std::uint8_t x[] = {'x', 'x'};
    port->send(x, 2);
    // drain must come back without throwing even though the master never reads the two bytes.
    EXPECT_NO_THROW(port->drain());
}

TEST_F(PtyLine, HangUpThrowsOnReceiveAndSend)
{
    ::close(master);
    // Setting master to -1 keeps TearDown from closing it a second time.
    master = -1;
    std::uint8_t buffer[8];
    int timeout = 1000;
    try {
        // Reading a hung-up pty fails with EIO. receive reports this as an io_error raised from
        // receivePart with that errno as its code, and send fails the same way.
        port->receive(buffer, sizeof buffer, timeout, 1);
        FAIL() << "no io_error";
    } catch (const io_error& e) {
        EXPECT_EQ(e.code(), EIO);
        EXPECT_STREQ(e.what(),
                     ("error #" + std::to_string(EIO) + ": serialInterface::receivePart() ReadFile() error").c_str());
    }
    EXPECT_THROW(port->send(buffer, 4), io_error);
}
