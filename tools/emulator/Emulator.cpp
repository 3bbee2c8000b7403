/*
 * Opens a pseudo-terminal pair, holds its slave side open in raw mode and serves the master side
 * from a poll loop that also watches a wake pipe and an optional stop descriptor. Bytes read from
 * the master go through the frame decoder; each frame is logged, handed to its command's handler
 * with the next queued fault applied, and the reply is queued with a due time. sendDue writes
 * queued replies in order once they are due. Settings, handlers, faults and the log are shared
 * under mutex_, while outgoing_ and lineFree_ belong to the serving thread alone; other threads
 * set flags and write to the wake pipe so that poll returns.
 */
#include "Emulator.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace kvel3emu {

namespace {

using steady = std::chrono::steady_clock;

[[noreturn]] void failed(const char* what)
{
    throw std::runtime_error(std::string("emulator: ") + what + " failed, errno " + std::to_string(errno));
}

// The master is non-blocking, so a full buffer waits up to 100 ms for room and retries; any other
// failure drops the rest of the bytes.
void writeAll(int fd, const Bytes& data)
{
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 100);
        } else {
            return; // the line is gone; the reply with it
        }
    }
}

} // namespace

Emulator::Emulator()
{
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0)
        failed("posix_openpt");
    char name[128];
    // The slave cannot be opened before grantpt and unlockpt; ptsname_r gives its path for the
    // host.
    if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0 || ::ptsname_r(master_, name, sizeof name) != 0) {
        ::close(master_);
        failed("unlockpt");
    }
    slavePath_ = name;
    // Holding the slave open keeps the master from seeing a hang-up while no host has the line
    // open.
    slaveHold_ = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (slaveHold_ < 0) {
        ::close(master_);
        failed("open slave");
    }
    termios raw;
    // Raw mode passes bytes unchanged, with no echo, line editing or character translation.
    if (::tcgetattr(slaveHold_, &raw) == 0) {
        ::cfmakeraw(&raw);
        ::tcsetattr(slaveHold_, TCSANOW, &raw);
    }
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    int wake[2];
    // A non-blocking pipe keeps wake() from blocking when it is full and lets the drain loop in
    // run stop.
    if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        closeLine();
        failed("pipe");
    }
    wakeRead_ = wake[0];
    wakeWrite_ = wake[1];

    setHandler(0x00, [](const Request& request) { return Reply{0x01, request.payload}; });
}

Emulator::~Emulator()
{
    // The serving thread is stopped before the descriptors it polls are closed.
    stop();
    closeLine();
    ::close(wakeRead_);
    ::close(wakeWrite_);
}

void Emulator::setHandler(std::uint8_t command, Handler handler)
{
    std::lock_guard<std::mutex> lock(mutex_);
    handlers_[command] = std::move(handler);
}

void Emulator::inject(Fault fault, int count)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (int i = 0; i < count; ++i)
        faults_.push_back(fault);
}

void Emulator::clearFaults()
{
    std::lock_guard<std::mutex> lock(mutex_);
    faults_.clear();
}

void Emulator::setLateDelay(std::chrono::milliseconds delay)
{
    std::lock_guard<std::mutex> lock(mutex_);
    lateDelay_ = delay;
}

void Emulator::setReplyDelay(std::chrono::milliseconds delay)
{
    std::lock_guard<std::mutex> lock(mutex_);
    replyDelay_ = delay;
}

void Emulator::setThrottle(int baud)
{
    std::lock_guard<std::mutex> lock(mutex_);
    throttleBaud_ = baud;
}

void Emulator::setLogFile(const std::string& path)
{
    std::lock_guard<std::mutex> lock(mutex_);
    logFile_.open(path, std::ios::app);
}

void Emulator::start()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Setting running_ before the thread exists makes a hangUp right after start hand over to
        // the thread instead of closing the line itself.
        running_ = true;
    }
    thread_ = std::thread([this] { run(); });
}

void Emulator::stop()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake();
    if (thread_.joinable())
        thread_.join();
}

void Emulator::wake()
{
    const char byte = 1;
    (void)!::write(wakeWrite_, &byte, 1);
}

// closeLine clears outgoing_, which only the serving thread may touch, so while it runs the thread
// does the closing and this call waits until it has (or the thread has ended).
void Emulator::hangUp()
{
    std::unique_lock<std::mutex> lock(mutex_);
    if (!running_) {
        lock.unlock();
        closeLine();
        return;
    }
    hangUpWanted_ = true;
    wake();
    changed_.wait(lock, [this] { return hungUp_ || !running_; });
}

void Emulator::closeLine()
{
    if (master_ >= 0)
        ::close(master_);
    if (slaveHold_ >= 0)
        ::close(slaveHold_);
    master_ = slaveHold_ = -1;
    outgoing_.clear();
}

void Emulator::run(int stopFd)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        running_ = true;
    }
    std::uint8_t buffer[4096];
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_)
                break;
            if (hangUpWanted_ && !hungUp_) {
                closeLine();
                hungUp_ = true;
                changed_.notify_all();
            }
        }

        pollfd fds[3];
        nfds_t count = 0;
        fds[count++] = {wakeRead_, POLLIN, 0};
        // Once the line is closed the master drops out of the poll array, so the slots are counted
        // as they are filled.
        const int masterIndex = master_ >= 0 ? static_cast<int>(count) : -1;
        if (master_ >= 0)
            fds[count++] = {master_, POLLIN, 0};
        const int stopIndex = stopFd >= 0 ? static_cast<int>(count) : -1;
        if (stopFd >= 0)
            fds[count++] = {stopFd, POLLIN, 0};
        // Without queued replies poll waits indefinitely; otherwise until the front reply is due,
        // which is the earliest since due times never decrease. The +1 covers truncation: 2.4 ms
        // left becomes 2, so the timeout is 3.
        int timeoutMs = -1;
        if (!outgoing_.empty()) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(outgoing_.front().due - steady::now());
            timeoutMs = left.count() > 0 ? static_cast<int>(left.count()) + 1 : 0;
        }
        if (::poll(fds, count, timeoutMs) < 0 && errno != EINTR)
            break;

        if (fds[0].revents & POLLIN) {
            while (::read(wakeRead_, buffer, sizeof buffer) > 0) {}
        }
        if (masterIndex >= 0 && (fds[masterIndex].revents & POLLIN)) {
            ssize_t n;
            // Reading goes on until the non-blocking master has nothing left; one read may yield
            // several frames, handled in order.
            while ((n = ::read(master_, buffer, sizeof buffer)) > 0)
                decoder_.feed(buffer, static_cast<std::size_t>(n), [this](const Frame& frame) { handleFrame(frame); });
        }
        if (stopIndex >= 0 && (fds[stopIndex].revents & (POLLIN | POLLHUP | POLLERR))) {
            // End of file or an error ends serving; any data read is discarded.
            if (::read(stopFd, buffer, sizeof buffer) <= 0)
                break;
        }
        sendDue();
    }
    // Waiters in hangUp wake here too, since their condition also accepts !running_.
    std::lock_guard<std::mutex> lock(mutex_);
    running_ = false;
    changed_.notify_all();
}

std::optional<Fault> Emulator::takeFault()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (faults_.empty())
        return std::nullopt;
    Fault fault = faults_.front();
    faults_.pop_front();
    return fault;
}

void Emulator::handleFrame(const Frame& frame)
{
    Handler handler;
    std::chrono::milliseconds lateDelay;
    std::chrono::milliseconds replyDelay;
    int baud;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Every decoded frame is logged, spoilt ones included, and waitForFrames is woken.
        log_.push_back(frame);
        if (logFile_.is_open())
            logFile_ << "rx " << hexText(frame.wire) << std::endl;
        changed_.notify_all();
        // The settings are copied so the handler can run without mutex_ held.
        lateDelay = lateDelay_;
        replyDelay = replyDelay_;
        baud = throttleBaud_;
        // The empty frame and spoilt frames get no answer.
        if (frame.body.size() < 5 || !frame.crcOk())
            return;
        auto found = handlers_.find(frame.body[2]);
        if (found != handlers_.end())
            handler = found->second;
    }

    // A fault is used up by every well-formed frame, even one with no handler or a handler that
    // stays quiet.
    const std::optional<Fault> fault = takeFault();
    if (fault == Fault::silence || !handler)
        return;
    const Bytes& body = frame.body;
    // The request payload is the body between byte 3 and the last two bytes.
    const Request request{body[0], body[2], Bytes(body.begin() + 3, body.end() - 2)};
    const std::optional<Reply> reply = handler(request);
    if (!reply || fault == Fault::drop)
        return;

    const std::uint8_t sequence =
        fault == Fault::outOfSequence ? static_cast<std::uint8_t>(request.sequence - 1) : request.sequence;
    Bytes answer = replyBody(sequence, reply->code, reply->payload);
    if (fault == Fault::corrupt)
        answer[2] ^= 0x40;
    Bytes wire = encodeFrame(answer);
    if (fault == Fault::twoReplies) {
        const Bytes once = wire;
        // Both copies travel in one wire buffer, so they go out in one write.
        wire.insert(wire.end(), once.begin(), once.end());
    }
    if (fault == Fault::noise)
        wire.insert(wire.begin(), {0x00, 0xFF, 0x03, 0x1B, 0x55, 0x02});
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (logFile_.is_open())
            logFile_ << "tx " << hexText(wire) << std::endl;
    }
    auto due = steady::now();
    if (baud > 0) {
        // The request took its time on the line, and the reply takes its own after it.
        const auto byteTime = std::chrono::microseconds(10'000'000 / baud);
        lineFree_ =
            std::max(lineFree_, due) + byteTime * static_cast<int>(frame.wire.size() + frame.noiseBefore.size());
        lineFree_ += byteTime * static_cast<int>(wire.size());
        due = lineFree_;
    }
    due += replyDelay;
    if (fault == Fault::late)
        due += lateDelay;
    // A reply is never due before one already queued, so a late reply holds back the ones behind
    // it.
    if (!outgoing_.empty() && outgoing_.back().due > due)
        due = outgoing_.back().due;
    outgoing_.push_back({due, std::move(wire)});
}

void Emulator::sendDue()
{
    const auto now = steady::now();
    while (!outgoing_.empty() && outgoing_.front().due <= now) {
        // After a hang-up nothing is written; due replies are still taken off the queue.
        if (master_ >= 0)
            writeAll(master_, outgoing_.front().wire);
        outgoing_.pop_front();
    }
}

std::vector<Frame> Emulator::frames() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return log_;
}

std::size_t Emulator::frameCount() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return log_.size();
}

bool Emulator::waitForFrames(std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(mutex_);
    // The count includes spoilt frames, as every decoded frame enters the log.
    return changed_.wait_for(lock, timeout, [&] { return log_.size() >= count; });
}

} // namespace kvel3emu
