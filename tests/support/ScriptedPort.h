#pragma once

// A line for the link that plays back a script of reads and records what is sent.

#include "ktprot/LinkPort.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

class ScriptedPort : public LinkPort {
public:
    using Bytes = std::vector<std::uint8_t>;

    struct Read {
        Bytes bytes;     // none: the read times out
        bool usesUpTime; // the read returns its bytes with no time left
        bool error;      // the read fails (a negative result)
    };

    void bytes(Bytes data, bool usesUpTime = false) { reads.push_back({std::move(data), usesUpTime, false}); }
    void timeout() { reads.push_back({{}, true, false}); }
    void failure() { reads.push_back({{}, false, true}); }

    int send(const std::uint8_t* data, std::uint32_t length) override
    {
        sent.emplace_back(data, data + length);
        if (onSend)
            onSend(*this, sent.back());
        return acceptBytes < 0 ? static_cast<int>(length) : std::min(acceptBytes, static_cast<int>(length));
    }

    int receive(std::uint8_t* buffer, std::uint32_t capacity, int& timeoutMs, int) override
    {
        ++receives;
        if (reads.empty()) {
            timeoutMs = 0;
            return 0;
        }
        Read& read = reads.front();
        if (read.error) {
            reads.pop_front();
            return -1;
        }
        const std::size_t n = std::min<std::size_t>(capacity, read.bytes.size());
        std::copy(read.bytes.begin(), read.bytes.begin() + static_cast<std::ptrdiff_t>(n), buffer);
        const bool usesUpTime = read.usesUpTime;
        if (n < read.bytes.size()) {
            read.bytes.erase(read.bytes.begin(), read.bytes.begin() + static_cast<std::ptrdiff_t>(n));
        } else {
            reads.pop_front();
            if (usesUpTime)
                timeoutMs = 0;
        }
        if (n == 0)
            timeoutMs = 0;
        return static_cast<int>(n);
    }

    void purge(bool, bool) override { ++purges; }
    void drain() override { ++drains; }

    std::deque<Read> reads;
    std::vector<Bytes> sent;
    std::function<void(ScriptedPort&, const Bytes&)> onSend;
    int acceptBytes = -1; // how many bytes a send takes; all when negative
    int receives = 0;
    int purges = 0;
    int drains = 0;
};
