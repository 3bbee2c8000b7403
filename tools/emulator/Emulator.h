#pragma once

// A measuring device on a pseudo-terminal, for tests and benchmarks. The host opens
// slavePath() as its serial port; the emulator serves the master side, answers the
// commands it has handlers for, keeps a log of every frame it received and can be told
// to misbehave for its next replies.

#include "Frames.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kvel3emu {

struct Request {
    std::uint8_t sequence;
    std::uint8_t command;
    Bytes payload;
};

struct Reply {
    std::uint8_t code;
    Bytes payload;
};

// A command's handler; no reply means the device stays quiet.
using Handler = std::function<std::optional<Reply>(const Request&)>;

enum class Fault {
    drop,          // the reply is lost on the line (the command still takes effect)
    late,          // the reply leaves after lateDelay (replies keep their order)
    corrupt,       // one byte of the reply body is changed, so its CRC fails
    outOfSequence, // the reply carries the sequence byte of the request before
    silence,       // the device ignores the request altogether
    twoReplies,    // the reply goes out twice in one write
    noise,         // bytes outside any frame go out before the reply
};

class Emulator {
public:
    // Opens the pseudo-terminal pair; answers ping (0x00 -> 0x01, payload echoed).
    Emulator();
    ~Emulator();

    Emulator(const Emulator&) = delete;
    Emulator& operator=(const Emulator&) = delete;

    const std::string& slavePath() const { return slavePath_; }

    void setHandler(std::uint8_t command, Handler handler);

    // The next count replies suffer the fault (after faults injected before).
    void inject(Fault fault, int count = 1);
    void clearFaults();
    void setLateDelay(std::chrono::milliseconds delay);
    // Every reply leaves this much later than it would (a slow device); 0 for none.
    void setReplyDelay(std::chrono::milliseconds delay);
    // Holds the line to a baud rate (10 bits a byte, both directions); 0 lifts the limit.
    void setThrottle(int baud);

    // Also appends each received frame ("rx " and its bytes in hexadecimal, as on the line)
    // and each reply frame ("tx " and its bytes) to the file.
    void setLogFile(const std::string& path);

    // Serves on a thread of its own until stop().
    void start();
    void stop();
    // Serves on the calling thread until stop(), or until stopFd (if not -1) reports
    // end of file or a hang-up.
    void run(int stopFd = -1);

    // Closes the master side: the host sees its line hang up.
    void hangUp();

    std::vector<Frame> frames() const;
    std::size_t frameCount() const;
    // Waits until at least count frames were received; false after the timeout.
    bool waitForFrames(std::size_t count, std::chrono::milliseconds timeout) const;

private:
    struct Outgoing {
        std::chrono::steady_clock::time_point due;
        Bytes wire;
    };

    void wake();
    void handleFrame(const Frame& frame);
    void sendDue();
    void closeLine();
    std::optional<Fault> takeFault();

    int master_ = -1;
    int slaveHold_ = -1; // keeps the line up while no host has it open
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    std::string slavePath_;
    FrameDecoder decoder_;
    std::deque<Outgoing> outgoing_; // serving thread only
    std::thread thread_;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::map<std::uint8_t, Handler> handlers_;
    std::deque<Fault> faults_;
    std::chrono::milliseconds lateDelay_{150};
    std::chrono::milliseconds replyDelay_{0};
    int throttleBaud_ = 0;
    std::chrono::steady_clock::time_point lineFree_; // serving thread only
    std::vector<Frame> log_;
    std::ofstream logFile_;
    bool running_ = false;
    bool stopping_ = false;
    bool hangUpWanted_ = false;
    bool hungUp_ = false;
};

} // namespace kvel3emu
