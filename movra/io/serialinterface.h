#pragma once

#include <cstdint>
#include <string>

#include <termios.h>

namespace movra {
namespace io {

// One serial line in raw mode, tuned for short request/reply exchanges with a device.
// Reads come in slices of at most 10 ms so that a caller can wait within one overall
// time budget; every failure of the line is printed and thrown as io_error.
// Not thread-safe: the owner serialises all use.
class serialInterface {
public:
    // Parity codes of setParity.
    enum : std::uint8_t { noParity = 0, oddParity = 1, evenParity = 2, markParity = 3, spaceParity = 4 };

    // A bare name means /dev/<name>; any other path must be a terminal device.
    // Opens at 9600 8N1 with DTR and RTS low, for this process alone. The caller owns
    // the result. Throws io_error when the port cannot be opened.
    static serialInterface* createByName(const std::string& portName);

    // Takes over an open terminal descriptor.
    explicit serialInterface(int fd);
    // Writes the saved line settings back and closes the port.
    ~serialInterface();

    serialInterface(const serialInterface&) = delete;
    serialInterface& operator=(const serialInterface&) = delete;

    void setBaudRate(std::uint32_t rate);
    void setParity(std::uint8_t parity);
    void setRtsToggle();
    void applyCommState();

    void purge(bool receiveSide, bool transmitSide);
    void drain();

    // Writes the bytes within 20 ms per byte plus 100 ms; returns how many were written.
    int send(const std::uint8_t* data, std::uint32_t length);
    // One read slice; budgetMs 0 polls without waiting. Lowers budgetMs by 10 (not below 0).
    int receivePart(std::uint8_t* buffer, std::uint32_t wanted, int& budgetMs);
    // Reads until minimum bytes arrived or timeoutMs passed; timeoutMs is left holding
    // the time that remains.
    int receive(std::uint8_t* buffer, std::uint32_t capacity, int& timeoutMs, int minimum);
    // Tops up the internal receive buffer to wanted unread bytes if it can.
    int fill(std::uint32_t wanted, int& timeoutMs);

    int fd() const { return fd_; }

private:
    // Prints the message with the error number and throws it as io_error.
    [[noreturn]] static void fail(const char* message, int code);
    [[noreturn]] static void fail(const char* message);

    termios savedState_;
    termios state_;
    int fd_;
    int bufferEnd_;
    int bufferPosition_;
    std::uint8_t buffer_[4096];
    // RS-485 mode flags found before setRtsToggle changed them, restored on close.
    bool rs485Changed_;
    std::uint32_t savedRs485Flags_;
};

} // namespace io
} // namespace movra
