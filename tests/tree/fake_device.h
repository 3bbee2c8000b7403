/*
 * Stands in for the port behind the link. send removes the byte stuffing from the frame it gets,
 * records the command and payload, answers each 4-byte range header from a per-bank memory
 * (storing the data first for command 0x50), and frames the reply. receive then hands that reply
 * out in pieces of at most the caller's capacity. extraReplyBytes and missingReplyBytes stretch or
 * shorten every reply payload so that tests can check long and short answers.
 */
#pragma once

#include "ktprot/LinkPort.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

// A measuring device behind the link: answers read (0x40) and write (0x50) range requests
// from a memory of its own, and keeps every request payload it received.
class FakeDevice : public LinkPort {
public:
    struct Request {
        std::uint8_t command;
        std::vector<std::uint8_t> payload;
    };

    std::map<int, std::vector<std::uint8_t>> memory; // bank -> 64 KiB
    std::vector<Request> requests;
    int extraReplyBytes = 0;   // bytes appended to every reply payload
    int missingReplyBytes = 0; // bytes dropped from the end of every reply payload

    std::uint8_t& at(int bank, unsigned address)
    {
        // operator[] creates the bank, and the first resize zero-fills all 65536 bytes, so every
        // 16-bit address can be used; later calls leave the size as it is.
        auto& image = memory[bank];
        image.resize(65536);
        return image[address];
    }

    int send(const std::uint8_t* data, std::uint32_t length) override
    {
        const std::vector<std::uint8_t> body = unstuff(data, length);
        // Body byte 2 is the command; the payload lies between byte 3 and the two CRC bytes at the
        // end, and body byte 0 is echoed in the reply.
        Request request{body.at(2), std::vector<std::uint8_t>(body.begin() + 3, body.end() - 2)};
        requests.push_back(request);
        std::vector<std::uint8_t> reply = {0x00, body[0], 0x41};
        const auto& p = request.payload;
        // The loop stops when fewer than 4 bytes are left, so a partial header at the end is
        // ignored; in a write request, i also steps over the data after each header.
        for (std::size_t i = 0; i + 4 <= p.size();) {
            const int bank = p[i];
            const unsigned start = unsigned(p[i + 1]) << 8 | p[i + 2];
            const unsigned count = p[i + 3];
            i += 4;
            for (unsigned k = 0; k < count; ++k) {
                if (request.command == 0x50)
                    at(bank, start + k) = p[i++];
                reply.push_back(at(bank, start + k));
            }
        }
        for (int k = 0; k < extraReplyBytes; ++k)
            reply.push_back(0xEE);
        // Popping stops once 3 bytes remain, so the reply's header always survives.
        for (int k = 0; k < missingReplyBytes && reply.size() > 3; ++k)
            reply.pop_back();
        // Replaces any reply that has not been read yet.
        pending = frame(reply);
        return int(length);
    }

    int receive(std::uint8_t* buffer, std::uint32_t capacity, int& timeoutMs, int) override
    {
        if (pending.empty()) {
            // With nothing queued, zero bytes arrive and no time is left to wait.
            timeoutMs = 0;
            return 0;
        }
        const std::size_t n = std::min<std::size_t>(capacity, pending.size());
        std::memcpy(buffer, pending.data(), n);
        pending.erase(pending.begin(), pending.begin() + std::ptrdiff_t(n));
        return int(n);
    }

    void purge(bool, bool) override { pending.clear(); }
    void drain() override {}

    static std::uint16_t crc(const std::vector<std::uint8_t>& bytes)
    {
        // Starts at 0xFFFF; each byte is XORed into the low bits and shifted right 8 times,
        // folding in 0xA001 whenever the bit shifted out was 1. frame appends the result low byte
        // first.
        std::uint16_t value = 0xFFFF;
        for (std::uint8_t b : bytes) {
            value ^= b;
            for (int bit = 0; bit < 8; ++bit)
                value = (value & 1) ? std::uint16_t((value >> 1) ^ 0xA001) : std::uint16_t(value >> 1);
        }
        return value;
    }

    // The body of a stuffed frame, CRC bytes included.
    static std::vector<std::uint8_t> unstuff(const std::uint8_t* data, std::uint32_t length)
    {
        std::vector<std::uint8_t> body;
        // Skips the 2-byte start and 2-byte end and drops the byte after each 0x10; for example 10
        // 02 10 1B 05 ... 10 03 gives a body that starts 10 05.
        for (std::uint32_t i = 2; i + 2 < length; ++i) {
            body.push_back(data[i]);
            if (data[i] == 0x10)
                ++i; // the inserted 0x1B
        }
        return body;
    }

    static std::vector<std::uint8_t> frame(std::vector<std::uint8_t> body)
    {
        // The CRC covers the unstuffed body; then every 0x10 in the body and CRC gets a 0x1B after
        // it, and the whole is wrapped in 10 02 … 10 03.
        const std::uint16_t value = crc(body);
        body.push_back(std::uint8_t(value));
        body.push_back(std::uint8_t(value >> 8));
        std::vector<std::uint8_t> line = {0x10, 0x02};
        for (std::uint8_t b : body) {
            line.push_back(b);
            if (b == 0x10)
                line.push_back(0x1B);
        }
        line.push_back(0x10);
        line.push_back(0x03);
        return line;
    }

private:
    std::vector<std::uint8_t> pending;
};
