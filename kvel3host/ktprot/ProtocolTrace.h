#pragma once

#include <cstdint>
#include <ostream>
#include <string>

// Trace lines of the link, each written whole and flushed.

// A frame as its dump shows it: the bytes of [maskFrom, maskTo) are key bytes.
struct FrameDump {
    const std::uint8_t* data;
    int length;
    int maskFrom; // -1 for no key bytes
    int maskTo;
};

// The frame's bytes, each as two hexadecimal digits and a blank, "** " for a key byte.
std::string frameBytes(const FrameDump& frame);

// The line of the frame's bytes.
void traceFrameDump(std::ostream& out, const FrameDump& frame);

// "transmitEmptyFrame()": the empty frame that asks the device for nothing new went out.
void traceEmptyFrameSent(std::ostream& out);

// "KTPROT_RX_TIMEOUT A": a read of the line gave nothing in the time left.
void traceNothingReceived(std::ostream& out);

// "KTPROT_RX_TIMEOUT B": the time ran out before the frame was whole.
void traceReceiveTimeUsedUp(std::ostream& out);

// "KTPROT_RX_ERROR": the line failed, or a frame overran the receive buffer.
void traceReceiveError(std::ostream& out);

// "check_frame rx size to small"
void traceFrameTooShort(std::ostream& out);

// "check_frame crc error"
void traceFrameCrcError(std::ostream& out);

// "check_frame txseq!=rxseq", then "SENT!=RECEIVED" (decimal) indented by twelve blanks.
void traceSequenceMismatch(std::ostream& out, unsigned sent, unsigned received);

// "doTxRx() tx error": the line did not take the whole request.
void traceTransmitFailed(std::ostream& out);

// "doTxRx() rx error" and "last Tx packet was:" on message, then the request's bytes and the
// line end on dump.
void traceReceiveFailed(std::ostream& message, std::ostream& dump, const FrameDump& sent);

// "doTxRx() old seq -> restart Rx" and "last Tx packet was:" on message; on dump the
// request's bytes and the line end, "last Rx packet was:", the stale reply's bytes and the
// line end.
void traceStaleReply(std::ostream& message, std::ostream& dump, const FrameDump& sent, const FrameDump& received);

// "doTxRx() check rx error": a reply was refused (too short, bad CRC).
void traceReplyRejected(std::ostream& out);
