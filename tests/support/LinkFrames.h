/*
 * Wraps Protocol calls for tests: request frames a command byte and payload between beginFrame and
 * endFrame. The other helpers copy the link's transmit, received and reply buffers into vectors,
 * so tests can compare them by value.
 */
#pragma once

// Test helpers: requests built on a link, and its buffers as byte vectors.

#include "ktprot/Protocol.h"

#include <cstdint>
#include <vector>

namespace linktest {

using Bytes = std::vector<std::uint8_t>;

inline void request(Protocol& link, std::uint8_t command, const Bytes& payload)
{
    link.beginFrame();
    link.putByte(command);
    for (std::uint8_t b : payload)
        link.putByte(b);
    link.endFrame();
}

inline Bytes sentFrame(const Protocol& link)
{
    return Bytes(link.transmitBuffer(), link.transmitBuffer() + link.transmitLength());
}

inline Bytes receivedBody(const Protocol& link)
{
    return Bytes(link.receivedFrame(), link.receivedFrame() + link.receivedLength());
}

inline Bytes replyPayload(const Protocol& link)
{
    return Bytes(link.replyPayload(), link.replyPayload() + link.replyPayloadLength());
}

} // namespace linktest
