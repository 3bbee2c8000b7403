/*
 * Frames the device side of the link: replyBody lays out a reply with its CRC, encodeFrame wraps
 * and stuffs it, and hexText renders bytes for the log. FrameDecoder runs the other way. It is a
 * state machine whose state, frame in progress and noise all carry over between feed calls, so a
 * frame split over several reads still comes out whole.
 */
#include "Frames.h"

#include <array>
#include <cstdio>

namespace kvel3emu {

namespace {

// Each entry is its byte shifted right eight times, folding in the constant whenever a 1 bit drops
// out, so crc16 can take a whole byte per step.
std::array<std::uint16_t, 256> makeTable()
{
    std::array<std::uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        std::uint16_t value = static_cast<std::uint16_t>(i);
        for (int k = 0; k < 8; ++k)
            value = static_cast<std::uint16_t>((value >> 1) ^ ((value & 1u) ? 0xA001u : 0u));
        table[i] = value;
    }
    return table;
}

constexpr std::uint8_t dle = 0x10, stx = 0x02, etx = 0x03, stuffing = 0x1B;

} // namespace

std::uint16_t crc16(const std::uint8_t* data, std::size_t length)
{
    static const std::array<std::uint16_t, 256> table = makeTable();
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < length; ++i)
        crc = static_cast<std::uint16_t>((crc >> 8) ^ table[(crc ^ data[i]) & 0xFF]);
    return crc;
}

Bytes encodeFrame(const Bytes& body)
{
    Bytes wire{dle, stx};
    for (std::uint8_t b : body) {
        wire.push_back(b);
        // Only a DLE is stuffed: the body 10 41 goes out as 10 02 10 1B 41 10 03.
        if (b == dle)
            wire.push_back(stuffing);
    }
    wire.push_back(dle);
    wire.push_back(etx);
    return wire;
}

Bytes replyBody(std::uint8_t sequence, std::uint8_t code, const Bytes& payload)
{
    Bytes body;
    body.reserve(payload.size() + 5);
    body.push_back(0x00);
    body.push_back(sequence);
    body.push_back(code);
    for (std::uint8_t b : payload)
        body.push_back(b);
    const std::uint16_t crc = crc16(body.data(), body.size());
    // The low byte goes first. In that order crc16 over the whole body, CRC included, comes out
    // zero, which is what Frame::crcOk tests.
    body.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    body.push_back(static_cast<std::uint8_t>(crc >> 8));
    return body;
}

std::string hexText(const Bytes& data)
{
    std::string text;
    char digits[4];
    for (std::uint8_t b : data) {
        std::snprintf(digits, sizeof digits, "%02x ", b);
        text += digits;
    }
    return text;
}

void FrameDecoder::feed(const std::uint8_t* data, std::size_t length, const std::function<void(const Frame&)>& onFrame)
{
    for (std::size_t i = 0; i < length; ++i) {
        const std::uint8_t b = data[i];
        switch (state_) {
        case State::outside:
            if (b == dle)
                state_ = State::dle;
            else if (noise_.size() < 4096)
                noise_.push_back(b);
            break;
        case State::dle:
            if (b == stx) {
                current_ = Frame{{dle, stx}, {}, std::move(noise_)};
                noise_.clear();
                state_ = State::inside;
            } else if (b != dle) {
                state_ = State::outside;
            }
            break;
        case State::inside:
            current_.wire.push_back(b);
            if (b == dle)
                state_ = State::insideDle;
            else
                current_.body.push_back(b);
            break;
        case State::insideDle:
            current_.wire.push_back(b);
            if (b == stuffing) {
                current_.body.push_back(dle);
                state_ = State::inside;
            } else if (b == etx) {
                state_ = State::outside;
                onFrame(current_);
            } else if (b == stx) {
                current_ = Frame{{dle, stx}, {}, {}};
                state_ = State::inside;
            } else {
                // Any other byte spoils the frame, which is dropped without reaching onFrame; a
                // DLE here may still begin the next frame.
                state_ = b == dle ? State::dle : State::outside;
            }
            break;
        }
    }
}

} // namespace kvel3emu
