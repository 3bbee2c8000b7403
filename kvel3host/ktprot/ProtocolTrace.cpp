/*
 * Formats the link's trace lines and frame dumps, each written through traceLine to the stream it
 * is given. Frame dumps show each byte as lower-case hex, with key bytes masked as "**". The
 * traces for receive failures and stale replies split their output: the message goes to one stream
 * and the frame bytes to another, which Protocol passes as std::cerr and std::clog.
 */
#include "ProtocolTrace.h"

#include "movra/logging/trace_line.h"

#include <string>

using movra::logging::traceLine;

namespace {

// Title and the "last Tx packet was:" heading form one traced line on message; the sent frame's
// bytes then follow as their own line on dump.
void traceRequestDump(std::ostream& message, const char* title, std::ostream& dump, const FrameDump& sent)
{
    traceLine(message, std::string(title) + "\nlast Tx packet was:");
    traceFrameDump(dump, sent);
}

} // namespace

std::string frameBytes(const FrameDump& frame)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    // Reserves three characters a byte; a negative length reserves nothing, and the loop then
    // writes nothing.
    text.reserve(static_cast<std::size_t>(frame.length > 0 ? frame.length : 0) * 3);
    for (int i = 0; i < frame.length; ++i) {
        // Example: maskFrom 5 and maskTo 9 show bytes 5 to 8 as "**".
        if (frame.maskFrom >= 0 && i >= frame.maskFrom && i < frame.maskTo) {
            text += "** ";
        } else {
            // High nibble first, so byte 0x1B becomes "1b ".
            text += digits[frame.data[i] >> 4];
            text += digits[frame.data[i] & 0x0F];
            text += ' ';
        }
    }
    return text;
}

void traceFrameDump(std::ostream& out, const FrameDump& frame)
{
    traceLine(out, frameBytes(frame));
}

void traceEmptyFrameSent(std::ostream& out)
{
    traceLine(out, "transmitEmptyFrame()");
}

void traceNothingReceived(std::ostream& out)
{
    traceLine(out, "KTPROT_RX_TIMEOUT A");
}

void traceReceiveTimeUsedUp(std::ostream& out)
{
    traceLine(out, "KTPROT_RX_TIMEOUT B");
}

void traceReceiveError(std::ostream& out)
{
    traceLine(out, "KTPROT_RX_ERROR");
}

void traceFrameTooShort(std::ostream& out)
{
    traceLine(out, "check_frame rx size to small");
}

void traceFrameCrcError(std::ostream& out)
{
    traceLine(out, "check_frame crc error");
}

void traceSequenceMismatch(std::ostream& out, unsigned sent, unsigned received)
{
    // Sequence numbers print in decimal: sent 7 and received 6 give "7!=6".
    traceLine(out, "check_frame txseq!=rxseq\n            " + std::to_string(sent) + "!=" + std::to_string(received));
}

void traceTransmitFailed(std::ostream& out)
{
    traceLine(out, "doTxRx() tx error");
}

void traceReceiveFailed(std::ostream& message, std::ostream& dump, const FrameDump& sent)
{
    traceRequestDump(message, "doTxRx() rx error", dump, sent);
}

void traceStaleReply(std::ostream& message, std::ostream& dump, const FrameDump& sent, const FrameDump& received)
{
    traceRequestDump(message, "doTxRx() old seq -> restart Rx", dump, sent);
    traceLine(dump, "last Rx packet was:\n" + frameBytes(received));
}

void traceReplyRejected(std::ostream& out)
{
    traceLine(out, "doTxRx() check rx error");
}
