#include "Protocol.h"

#include "ProtocolTrace.h"

#include "movra/exception/io_error.h"
#include "movra/io/serialinterface.h"

#include <iostream>

namespace {

constexpr std::uint8_t DLE = 0x10;
constexpr std::uint8_t STX = 0x02;
constexpr std::uint8_t ETX = 0x03;
constexpr std::uint8_t STUFF = 0x1B;
// The second byte of every request body, after the sequence byte.
constexpr std::uint8_t requestMarker = 0xFF;
// CRC-16/MODBUS: the reflected polynomial 0x8005 and the initial value.
constexpr std::uint16_t crcPolynomial = 0xA001;
constexpr std::uint16_t crcSeed = 0xFFFF;
constexpr int errorLimit = 5;

// Room kept at the end of the transmit buffer for the stuffed CRC and DLE ETX.
constexpr int frameTrailer = 6;

const std::uint8_t emptyFrame[] = {DLE, STX, DLE, ETX};

enum RxState : std::uint8_t { idle = 0, dleOutside = 1, inside = 2, dleInside = 3 };

// CRC-16/MODBUS, one byte at a time.
inline std::uint16_t crcUpdate(std::uint16_t crc, std::uint8_t byte)
{
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit)
        crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ crcPolynomial) : static_cast<std::uint16_t>(crc >> 1);
    return crc;
}

} // namespace

Protocol::Protocol(movra::io::serialInterface* port) : Protocol(std::unique_ptr<LinkPort>(new SerialLinkPort(port))) {}

Protocol::Protocol(std::unique_ptr<LinkPort> port)
    : rawCount_(0),
      rawPosition_(0),
      raw_{},
      rxFrame_{},
      txBuffer_{},
      port_(std::move(port)),
      txLength_(0),
      rxLength_(0),
      rxCrc_(crcSeed),
      txCrc_(crcSeed),
      sequence_(0),
      rxState_(idle),
      replyPosition_(0),
      errorCount_(0),
      txOverflow_(false),
      secretFrom_(-1)
{}

Protocol::~Protocol() = default;

void Protocol::beginFrame()
{
    txBuffer_[0] = DLE;
    txBuffer_[1] = STX;
    txLength_ = 2;
    txCrc_ = crcSeed;
    txOverflow_ = false;
    secretFrom_ = -1;
    ++sequence_;
    secretSequences_.reset(sequence_);
    putByte(sequence_);
    putByte(requestMarker);
}

void Protocol::append(std::uint8_t byte)
{
    txBuffer_[txLength_++] = byte;
}

void Protocol::putByte(std::uint8_t byte)
{
    if (txLength_ + 2 > bufferSize - frameTrailer) {
        txOverflow_ = true;
        return;
    }
    txCrc_ = crcUpdate(txCrc_, byte);
    append(byte);
    if (byte == DLE)
        append(STUFF);
}

void Protocol::endFrame()
{
    // The CRC bytes are stuffed like body bytes; putByte keeps room for them.
    const std::uint8_t crc[2] = {static_cast<std::uint8_t>(txCrc_ & 0xFF), static_cast<std::uint8_t>(txCrc_ >> 8)};
    for (std::uint8_t byte : crc) {
        append(byte);
        if (byte == DLE)
            append(STUFF);
    }
    append(DLE);
    append(ETX);
}

int Protocol::transmit()
{
    if (txOverflow_)
        return txError;
    const int sent = port_->send(txBuffer_, static_cast<std::uint32_t>(txLength_));
    return sent == txLength_ ? success : txError;
}

// The empty frame goes out from its own constant: the request stays in the transmit
// buffer, so that the next attempt of an exchange sends the request again.
void Protocol::transmitEmptyFrame()
{
    traceEmptyFrameSent(std::cerr);
    port_->send(emptyFrame, sizeof emptyFrame);
}

void Protocol::startFrame()
{
    rxLength_ = 0;
    rxCrc_ = crcSeed;
    rxState_ = inside;
}

int Protocol::receiveFrame(int timeoutMs)
{
    replyPosition_ = 0;
    int remaining = timeoutMs;
    for (;;) {
        if (rawPosition_ >= rawCount_) {
            if (remaining <= 0) {
                countError();
                traceReceiveTimeUsedUp(std::cerr);
                return rxTimeout;
            }
            const int n = port_->receive(raw_, bufferSize, remaining, 1);
            if (n > 0) {
                rawCount_ = n;
                rawPosition_ = 0;
            } else if (n == 0) {
                countError();
                traceNothingReceived(std::cerr);
                return rxTimeout;
            } else {
                countError();
                traceReceiveError(std::cerr);
                return rxError;
            }
        }

        const std::uint8_t byte = raw_[rawPosition_++];
        int value = -1; // the body byte this raw byte yields, if any
        switch (rxState_) {
        case idle:
            if (byte == DLE)
                rxState_ = dleOutside;
            break;
        case dleOutside:
            if (byte == STX)
                startFrame();
            else if (byte != DLE)
                rxState_ = idle;
            break;
        case inside:
            if (byte == DLE)
                rxState_ = dleInside;
            else
                value = byte;
            break;
        default: // DLE seen inside a frame
            if (byte == DLE) {
                rxState_ = dleOutside;
            } else if (byte == STX) {
                startFrame();
            } else if (byte == STUFF) {
                rxState_ = inside;
                value = DLE;
            } else if (byte == ETX) {
                rxState_ = idle;
                return success;
            }
            break;
        }
        if (value >= 0) {
            // A frame longer than the buffer is dropped as a receive error.
            if (rxLength_ >= bufferSize) {
                rxState_ = idle;
                countError();
                traceReceiveError(std::cerr);
                return rxError;
            }
            rxFrame_[rxLength_++] = static_cast<std::uint8_t>(value);
            rxCrc_ = crcUpdate(rxCrc_, static_cast<std::uint8_t>(value));
        }
    }
}

int Protocol::check_frame()
{
    if (rxLength_ <= 4) {
        traceFrameTooShort(std::cerr);
        countError();
        return rxError;
    }
    if (rxCrc_ != 0) {
        traceFrameCrcError(std::cerr);
        countError();
        return crcError;
    }
    if (rxFrame_[1] != sequence_) {
        traceSequenceMismatch(std::cerr, sequence_, rxFrame_[1]);
        countError();
        return sequenceError;
    }
    errorCount_ = 0;
    return success;
}

int Protocol::doTxRx(int timeoutMs, int retries)
{
    int attempts = retries + 1;
    int result = success;
    while (attempts > 0) {
        if (transmit() != success) {
            traceTransmitFailed(std::cerr);
            result = txError;
            --attempts;
            continue;
        }
        for (;;) {
            const int received = receiveFrame(timeoutMs);
            if (received != success) {
                result = received;
                traceReceiveFailed(std::cerr, std::clog, sentDump());
                --attempts;
                break;
            }
            const int checked = check_frame();
            if (checked == success)
                return success;
            if (checked == sequenceError) {
                // An old reply: ask for nothing new and listen again with the full time.
                traceStaleReply(std::cerr, std::clog, sentDump(), receivedDump());
                transmitEmptyFrame();
                continue;
            }
            traceReplyRejected(std::cerr);
            result = checked;
            --attempts;
            break;
        }
    }
    if (result != success) {
        port_->purge(true, true);
        port_->drain();
        countError();
    }
    return result;
}

void Protocol::countError()
{
    if (++errorCount_ > errorLimit)
        throw movra::exception::io_error("ktprot/Protocol: to many errors");
}

void Protocol::clearErrors()
{
    errorCount_ = 0;
}

void Protocol::markSecret()
{
    secretFrom_ = txLength_;
    secretSequences_.set(sequence_);
}

FrameDump Protocol::sentDump() const
{
    // The CRC follows from the key bytes, so it is masked with them; DLE ETX is not.
    return {txBuffer_, txLength_, secretFrom_, txLength_ - 2};
}

FrameDump Protocol::receivedDump() const
{
    // While a key-bearing request is outstanding, every frame may echo its key.
    const bool secret = secretFrom_ >= 0 || (rxLength_ > 1 && secretSequences_.test(rxFrame_[1]));
    return {rxFrame_, rxLength_, secret ? 3 : -1, rxLength_};
}

void Protocol::printTxFrame() const
{
    traceFrameDump(std::clog, sentDump());
}

void Protocol::printRxFrame() const
{
    traceFrameDump(std::clog, receivedDump());
}

std::uint8_t Protocol::takeReplyByte()
{
    if (replyPosition_ < 0 || replyPosition_ >= bufferSize)
        return 0;
    return rxFrame_[replyPosition_++];
}
