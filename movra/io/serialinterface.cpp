/*
 * Drives a Linux serial terminal through termios, poll and ioctl. createByName checks, opens and
 * locks the device and sets raw 9600 8N1; the setters then change the working copy state_ and push
 * it with applyCommState. Reads and writes never block: poll paces them against steady-clock
 * deadlines, and fill tops up a 4096-byte buffer through receive, which loops over receivePart.
 * Settings saved at construction, and any RS-485 flags that were changed, are restored on
 * destruction.
 */
#include "movra/io/serialinterface.h"

#include "movra/exception/io_error.h"
#include "movra/logging/trace_line.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <iostream>
#include <string>

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace movra {
namespace io {

namespace {

using steady = std::chrono::steady_clock;

constexpr int readSliceMs = 10;
constexpr int writeMultiplierMs = 20;
constexpr int writeConstantMs = 100;
constexpr char openFailed[] = "serialInterface::createByName() - open failed";
constexpr char receiveFailed[] = "serialInterface::receivePart() ReadFile() error";
constexpr char sendFailed[] = "serialInterface::send() WriteFile() error";

// Only the listed rates map; any other rate returns false and leaves speed untouched.
bool speedOf(std::uint32_t rate, speed_t& speed)
{
    static const struct {
        std::uint32_t rate;
        speed_t speed;
    } rates[] = {
        {300, B300},       {600, B600},       {1200, B1200},     {2400, B2400},   {4800, B4800},
        {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600}, {115200, B115200},
        {230400, B230400}, {460800, B460800}, {921600, B921600},
    };
    for (const auto& r : rates) {
        if (r.rate == rate) {
            speed = r.speed;
            return true;
        }
    }
    return false;
}

int millisecondsUntil(steady::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - steady::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

int pollFor(int fd, short events, int waitMs, short& revents)
{
    pollfd p{fd, events, 0};
    int r;
    do {
        r = ::poll(&p, 1, waitMs);
    } while (r < 0 && errno == EINTR);
    revents = p.revents;
    return r;
}

} // namespace

void serialInterface::fail(const char* message, int code)
{
    movra::logging::traceLine(std::cout, std::string(message) + " (errno==" + std::to_string(code) + ")");
    throw movra::exception::io_error(message, code);
}

void serialInterface::fail(const char* message)
{
    // Uses errno as it stands, so it must be called before anything else can change errno.
    fail(message, errno);
}

serialInterface* serialInterface::createByName(const std::string& portName)
{
    // A name without a slash is looked up in /dev: "ttyUSB0" becomes "/dev/ttyUSB0", while
    // "/dev/ttyS1" is used as given.
    const std::string path = portName.find('/') == std::string::npos ? "/dev/" + portName : portName;

    // Only a terminal is opened: a path that names anything else is refused before the
    // open could have an effect of its own (a FIFO that blocks, a file that is created).
    struct stat info;
    if (portName.empty() || ::stat(path.c_str(), &info) != 0)
        fail(openFailed, portName.empty() ? ENOENT : errno);
    if (!S_ISCHR(info.st_mode))
        fail(openFailed, ENOTTY);
    // O_NONBLOCK keeps open and the later reads and writes from waiting; all waiting is done by
    // poll instead.
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        fail(openFailed);
    if (!::isatty(fd)) {
        ::close(fd);
        fail(openFailed, ENOTTY);
    }
    // A second opener, in this or another process, fails here with the lock's errno; errno is
    // saved first because close may change it.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int code = errno;
        ::close(fd);
        fail(openFailed, code);
    }

    // Raw 9600 8N1. Flow control stays off: XON, XOFF and the like are data bytes here.
    termios state;
    if (::tcgetattr(fd, &state) == 0) {
        ::cfmakeraw(&state);
        state.c_iflag &= ~(IXON | IXOFF | IXANY);
        state.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR | CRTSCTS);
        state.c_cflag |= CS8 | CLOCAL | CREAD;
        state.c_cc[VMIN] = 0;
        state.c_cc[VTIME] = 0;
        ::cfsetispeed(&state, B9600);
        ::cfsetospeed(&state, B9600);
        ::tcsetattr(fd, TCSANOW, &state);
    }
    ::tcflush(fd, TCIOFLUSH);
    // DTR and RTS are dropped after the flush, which has already discarded bytes queued before
    // this open.
    int lines = TIOCM_DTR | TIOCM_RTS;
    ::ioctl(fd, TIOCMBIC, &lines);

    movra::logging::traceLine(std::cout, "serialInterface::createByName() - successfull fd = " + std::to_string(fd));
    return new serialInterface(fd);
}

serialInterface::serialInterface(int fd)
    : fd_(fd), bufferEnd_(0), bufferPosition_(0), rs485Changed_(false), savedRs485Flags_(0)
{
    // savedState_ is zeroed before tcgetattr fills it; state_ starts as a copy and is the only
    // state the setters change.
    std::memset(&savedState_, 0, sizeof savedState_);
    ::tcgetattr(fd_, &savedState_);
    state_ = savedState_;
}

serialInterface::~serialInterface()
{
    movra::logging::traceLine(std::cout, "serialInterface::~serialInterface() - resetting CommState");
    ::tcsetattr(fd_, TCSANOW, &savedState_);
    // RS-485 flags are written back only when setRtsToggle changed them, and then to the values
    // found before its first call.
    if (rs485Changed_) {
        serial_rs485 rs485;
        if (::ioctl(fd_, TIOCGRS485, &rs485) == 0) {
            rs485.flags = savedRs485Flags_;
            ::ioctl(fd_, TIOCSRS485, &rs485);
        }
    }
    movra::logging::traceLine(std::cout,
                              "serialInterface::~serialInterface() - destroying fd = " + std::to_string(fd_));
    ::close(fd_);
}

void serialInterface::setBaudRate(std::uint32_t rate)
{
    speed_t speed;
    // A rate missing from the table, such as 14400, keeps the current speed, yet the whole working
    // state is still applied.
    if (speedOf(rate, speed)) {
        ::cfsetispeed(&state_, speed);
        ::cfsetospeed(&state_, speed);
    }
    applyCommState();
}

void serialInterface::setParity(std::uint8_t parity)
{
    state_.c_cflag &= ~(PARENB | PARODD | CMSPAR);
    switch (parity) {
    case oddParity: state_.c_cflag |= PARENB | PARODD; break;
    case evenParity: state_.c_cflag |= PARENB; break;
    case markParity: state_.c_cflag |= PARENB | PARODD | CMSPAR; break;
    case spaceParity: state_.c_cflag |= PARENB | CMSPAR; break;
    default: break;
    }
    applyCommState();
}

// RTS raised while transmitting: the driver's RS-485 mode with RTS on send. Lines that
// have no such mode (a pseudo-terminal, many USB adapters) keep RTS as it is.
void serialInterface::setRtsToggle()
{
    serial_rs485 rs485;
    if (::ioctl(fd_, TIOCGRS485, &rs485) == 0) {
        // Only the first call records the original flags, so repeated calls still restore the
        // state from before any of them.
        if (!rs485Changed_) {
            savedRs485Flags_ = rs485.flags;
            rs485Changed_ = true;
        }
        rs485.flags |= SER_RS485_ENABLED | SER_RS485_RTS_ON_SEND;
        rs485.flags &= ~static_cast<std::uint32_t>(SER_RS485_RTS_AFTER_SEND);
        ::ioctl(fd_, TIOCSRS485, &rs485);
    }
    applyCommState();
}

void serialInterface::applyCommState()
{
    ::tcsetattr(fd_, TCSANOW, &state_);
}

void serialInterface::purge(bool receiveSide, bool transmitSide)
{
    if (receiveSide && transmitSide)
        ::tcflush(fd_, TCIOFLUSH);
    else if (receiveSide)
        ::tcflush(fd_, TCIFLUSH);
    else if (transmitSide)
        ::tcflush(fd_, TCOFLUSH);
}

void serialInterface::drain()
{
    int r;
    do {
        r = ::tcdrain(fd_);
    } while (r != 0 && errno == EINTR);
    if (r != 0)
        fail("serialInterface::drain() FlushFileBuffers() error");
}

int serialInterface::send(const std::uint8_t* data, std::uint32_t length)
{
    // The budget grows with length: 10 bytes give 20 * 10 + 100 = 300 ms; the 64-bit product keeps
    // a large length from overflowing int.
    const auto deadline =
        steady::now() + std::chrono::milliseconds(std::int64_t(writeMultiplierMs) * length + writeConstantMs);
    std::uint32_t written = 0;
    while (written < length) {
        ssize_t n = ::write(fd_, data + written, length - written);
        if (n > 0) {
            written += static_cast<std::uint32_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            fail(sendFailed);
        // A zero-byte write or EAGAIN means the output queue is full, so the loop waits on POLLOUT
        // for the time that is left.
        int left = millisecondsUntil(deadline);
        // When time is up the loop ends and the partial count is returned, with no error.
        if (left == 0)
            break;
        short revents = 0;
        if (pollFor(fd_, POLLOUT, left, revents) < 0)
            fail(sendFailed);
        if (revents & (POLLHUP | POLLERR | POLLNVAL))
            fail(sendFailed, EIO);
    }
    return static_cast<int>(written);
}

int serialInterface::receivePart(std::uint8_t* buffer, std::uint32_t wanted, int& budgetMs)
{
    short revents = 0;
    // The wait is the smaller of the budget and 10 ms; a budget of 0 or less only checks
    // readiness.
    int ready = pollFor(fd_, POLLIN, budgetMs > 0 ? std::min(budgetMs, readSliceMs) : 0, revents);
    if (ready < 0)
        fail(receiveFailed);
    // The budget drops by a whole slice even if poll returned early: 25 becomes 15, then 5, then
    // 0.
    budgetMs = std::max(0, budgetMs - readSliceMs);
    if (ready == 0)
        return 0;
    if (revents & (POLLERR | POLLNVAL))
        fail(receiveFailed, EIO);
    // With nothing wanted and no hang-up, the ready bytes are left in place.
    if (wanted == 0 && !(revents & POLLHUP))
        return 0;

    // A hung-up line (the other end closed, the adapter unplugged) shows as POLLHUP,
    // as end of file or as EIO; bytes that arrived before it are still delivered.
    ssize_t n = wanted == 0 ? 0 : ::read(fd_, buffer, wanted);
    if (n > 0)
        return static_cast<int>(n);
    if (n < 0 && (errno == EAGAIN || errno == EINTR) && !(revents & POLLHUP))
        return 0;
    if (n < 0 && errno != EAGAIN && errno != EINTR)
        fail(receiveFailed);
    // Reached on end of file, on wanted 0 with a hang-up, or on EAGAIN or EINTR after a hang-up;
    // all of these become EIO.
    fail(receiveFailed, EIO);
}

int serialInterface::receive(std::uint8_t* buffer, std::uint32_t capacity, int& timeoutMs, int minimum)
{
    if (timeoutMs < 0)
        timeoutMs = 0;
    const auto deadline = steady::now() + std::chrono::milliseconds(timeoutMs);
    int total = 0;
    for (;;) {
        // Each pass reads into the unused tail; the budget that receivePart lowered is then
        // replaced by the real time left to the deadline.
        total += receivePart(buffer + total, capacity - static_cast<std::uint32_t>(total), timeoutMs);
        timeoutMs = millisecondsUntil(deadline);
        // At least one slice always runs, and a minimum of 0 returns after it. With timeoutMs 50
        // and minimum 4, the loop runs until 4 bytes arrive or about 50 ms pass.
        if (timeoutMs == 0 || total >= minimum || static_cast<std::uint32_t>(total) >= capacity)
            return total;
    }
}

int serialInterface::fill(std::uint32_t wanted, int& timeoutMs)
{
    // Requests larger than the 4096-byte buffer are cut to its size.
    const int want = static_cast<int>(std::min<std::uint32_t>(wanted, sizeof buffer_));
    int unread = bufferEnd_ - bufferPosition_;
    if (unread >= want)
        return want;
    // Unread bytes move to the front so the whole rest of the buffer can be read into. With
    // position 100, end 104 and wanted 10, four bytes go to the front and receive is asked for at
    // least 6.
    std::memmove(buffer_, buffer_ + bufferPosition_, static_cast<std::size_t>(unread));
    bufferPosition_ = 0;
    bufferEnd_ = unread;
    bufferEnd_ +=
        receive(buffer_ + unread, sizeof buffer_ - static_cast<std::uint32_t>(unread), timeoutMs, want - unread);
    // Nothing is consumed here; the result is the unread count capped at want, and it is smaller
    // when time ran out.
    return std::min(want, bufferEnd_);
}

} // namespace io
} // namespace movra
