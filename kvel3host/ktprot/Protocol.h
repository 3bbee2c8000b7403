#pragma once

#include <bitset>
#include <cstdint>
#include <memory>

#include "LinkPort.h"

struct FrameDump;

namespace movra {
namespace io {
class serialInterface;
}
} // namespace movra

// The framed request/reply link to the measuring device.
//
// A frame is DLE STX, the body with every 0x10 followed by an inserted 0x1B, DLE ETX.
// A request body is: sequence, 0xFF, command, payload, CRC-16/MODBUS low and high byte
// (over sequence to payload). A reply body is: any byte, the request's sequence, reply
// code, payload, CRC. All buffers live in the object: building, sending, receiving and
// checking a frame allocate nothing.
//
// Calling order for a command: beginFrame, putByte(command), putByte for each payload
// byte, endFrame, doTxRx; then read the reply from the received frame.
//
// No lock: the owner serialises all use. Six consecutive link errors throw io_error.
class Protocol {
public:
    static constexpr int bufferSize = 4096;

    // Result codes.
    static constexpr int success = 0;
    static constexpr int lastPart = 1;  // last part of a name-table or structure read
    static constexpr int txError = 100; // the line did not take the whole frame
    static constexpr int rxError = 101; // receive error, short frame, wrong reply
    static constexpr int rxTimeout = 102;
    static constexpr int crcError = 103;
    static constexpr int sequenceError = 104; // handled inside doTxRx, never returned by it
    static constexpr int notConnected = 200;

    // Takes ownership of the open port.
    explicit Protocol(movra::io::serialInterface* port);
    explicit Protocol(std::unique_ptr<LinkPort> port);
    ~Protocol();

    Protocol(const Protocol&) = delete;
    Protocol& operator=(const Protocol&) = delete;

    void beginFrame();
    void putByte(std::uint8_t byte);
    void endFrame();
    int transmit();
    void transmitEmptyFrame();
    int receiveFrame(int timeoutMs);
    int check_frame();
    int doTxRx(int timeoutMs, int retries);
    void countError();
    void clearErrors();
    // The dumps of the frame last sent and the frame last received, a line each on std::clog
    // (key bytes as "**", see markSecret).
    void printTxFrame() const;
    void printRxFrame() const;
    // The bytes put from here to the end of the frame are key bytes: the dumps show them as
    // "**", and so the payload of every frame received while this request is outstanding,
    // whatever its sequence byte (a device may echo the key under a wrong one), and of every
    // later reply that carries this frame's sequence byte.
    void markSecret();

    // The received frame: the unstuffed body, CRC bytes included.
    const std::uint8_t* receivedFrame() const { return rxFrame_; }
    int receivedLength() const { return rxLength_; }
    std::uint8_t replyCode() const { return rxFrame_[2]; }
    const std::uint8_t* replyPayload() const { return rxFrame_ + 3; }
    int replyPayloadLength() const { return rxLength_ - 5; }

    // Read cursor for callers that consume a reply byte by byte; 0 after every receive.
    int replyPosition() const { return replyPosition_; }
    void setReplyPosition(int position) { replyPosition_ = position; }
    // Puts the reply position on the first payload byte.
    void startReply() { replyPosition_ = 3; }
    // The received frame's byte at the reply position, which moves on; 0 past the buffer.
    std::uint8_t takeReplyByte();

    // The stuffed frame being built or last sent, DLE STX to DLE ETX.
    const std::uint8_t* transmitBuffer() const { return txBuffer_; }
    int transmitLength() const { return txLength_; }

    std::uint8_t sequence() const { return sequence_; }
    int errorCount() const { return errorCount_; }

private:
    void append(std::uint8_t byte);
    void startFrame();
    FrameDump sentDump() const;
    FrameDump receivedDump() const;

    int rawCount_;
    int rawPosition_;
    std::uint8_t raw_[bufferSize];
    std::uint8_t rxFrame_[bufferSize];
    std::uint8_t txBuffer_[bufferSize];
    std::unique_ptr<LinkPort> port_;
    int txLength_;
    int rxLength_;
    std::uint16_t rxCrc_;
    std::uint16_t txCrc_;
    std::uint8_t sequence_;
    std::uint8_t rxState_;
    int replyPosition_;
    int errorCount_;
    bool txOverflow_; // a frame that did not fit is never sent
    int secretFrom_;  // transmit-buffer index of the first key byte; -1 for none
    std::bitset<256> secretSequences_;
};
