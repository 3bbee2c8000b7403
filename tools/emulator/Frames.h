#pragma once

// The device side of the link's framing, written apart from the host's so that a fault
// in one is not mirrored in the other.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kvel3emu {

using Bytes = std::vector<std::uint8_t>;

// CRC-16/MODBUS, table driven.
std::uint16_t crc16(const std::uint8_t* data, std::size_t length);

// DLE STX, the body with 0x1B after every 0x10, DLE ETX.
Bytes encodeFrame(const Bytes& body);

// A reply body: a leading byte, the sequence, the code, the payload and the CRC.
Bytes replyBody(std::uint8_t sequence, std::uint8_t code, const Bytes& payload);

// Each byte as two lower-case hexadecimal digits and a blank, as in the frame log.
std::string hexText(const Bytes& data);

// One frame as it came off the line.
struct Frame {
    Bytes wire;        // DLE STX to DLE ETX, as received
    Bytes body;        // unstuffed, CRC included
    Bytes noiseBefore; // bytes outside any frame since the previous frame (the wake-up burst)
    bool crcOk() const { return body.size() >= 2 && crc16(body.data(), body.size()) == 0; }
};

// Cuts frames out of a byte stream. Bytes outside a frame are noise; a DLE followed by
// anything but 0x1B, ETX or STX inside a frame spoils the frame.
class FrameDecoder {
public:
    void feed(const std::uint8_t* data, std::size_t length, const std::function<void(const Frame&)>& onFrame);

private:
    enum class State { outside, dle, inside, insideDle };
    State state_ = State::outside;
    Frame current_;
    Bytes noise_;
};

} // namespace kvel3emu
