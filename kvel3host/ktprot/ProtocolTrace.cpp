#include "ProtocolTrace.h"

#include <iomanip>

namespace {

void traceRequestDump(std::ostream& message, const char* title, std::ostream& dump, const FrameDump& sent)
{
    message << title << std::endl << "last Tx packet was:" << std::endl;
    printFrameBytes(dump, sent);
    dump << std::endl;
}

} // namespace

void printFrameBytes(std::ostream& out, const FrameDump& frame)
{
    const char fill = out.fill('0');
    out << std::hex;
    for (int i = 0; i < frame.length; ++i) {
        if (frame.maskFrom >= 0 && i >= frame.maskFrom && i < frame.maskTo)
            out << "** ";
        else
            out << std::setw(2) << static_cast<unsigned>(frame.data[i]) << ' ';
    }
    out << std::dec;
    out.fill(fill);
}

void traceEmptyFrameSent(std::ostream& out)
{
    out << "transmitEmptyFrame()" << std::endl;
}

void traceNothingReceived(std::ostream& out)
{
    out << "KTPROT_RX_TIMEOUT A" << std::endl;
}

void traceReceiveTimeUsedUp(std::ostream& out)
{
    out << "KTPROT_RX_TIMEOUT B" << std::endl;
}

void traceReceiveError(std::ostream& out)
{
    out << "KTPROT_RX_ERROR" << std::endl;
}

void traceFrameTooShort(std::ostream& out)
{
    out << "check_frame rx size to small" << std::endl;
}

void traceFrameCrcError(std::ostream& out)
{
    out << "check_frame crc error" << std::endl;
}

void traceSequenceMismatch(std::ostream& out, unsigned sent, unsigned received)
{
    out << "check_frame txseq!=rxseq" << std::endl << "            " << sent << "!=" << received << std::endl;
}

void traceTransmitFailed(std::ostream& out)
{
    out << "doTxRx() tx error" << std::endl;
}

void traceReceiveFailed(std::ostream& message, std::ostream& dump, const FrameDump& sent)
{
    traceRequestDump(message, "doTxRx() rx error", dump, sent);
}

void traceStaleReply(std::ostream& message, std::ostream& dump, const FrameDump& sent, const FrameDump& received)
{
    traceRequestDump(message, "doTxRx() old seq -> restart Rx", dump, sent);
    dump << "last Rx packet was:" << std::endl;
    printFrameBytes(dump, received);
    dump << std::endl;
}

void traceReplyRejected(std::ostream& out)
{
    out << "doTxRx() check rx error" << std::endl;
}
