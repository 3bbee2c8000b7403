/*
 * Builds the trace texts for Device's operations and writes them through traceLine to the stream
 * each caller passes in. The shared helpers give the three block shapes: an exception block (with
 * an optional title), an error block (with a title and a detail), and a no-link block spread over
 * two streams. Per-operation titles and prefixes come from LinkOperation through small lookups in
 * the anonymous namespace. Key material and the adapter address never appear in the text; only
 * masked pairs of the right count are printed.
 */
#include "DeviceTrace.h"

#include "movra/logging/trace_line.h"

#include <algorithm>
#include <sstream>

using movra::logging::traceLine;

namespace {

// errorBanner opens the error and no-link blocks; closingLine ends the exception and error blocks,
// and the shorter line ends the no-link block.
const char* const errorBanner = "********* ERROR *********";
const char* const closingLine = "*****************************";
const char* const shortClosingLine = "*************************";
const char* const connectInitialize = "Device::connect() - initialize()";

// "0x" and the number in lower-case hexadecimal digits.
std::string hexNumber(unsigned number)
{
    std::ostringstream text;
    // No padding is added, so 255 gives "0xff" and 7 gives "0x7".
    text << "0x" << std::hex << number;
    return text.str();
}

// The title of the exception block when the link fails inside the operation; null for the
// operations traced without one.
const char* linkLostTitle(LinkOperation operation)
{
    // updateRequests, writeRequests and readValueDirect return null here, so their exception block
    // has no title line.
    switch (operation) {
    case LinkOperation::ping: return "Device::doPing() - disconnected";
    case LinkOperation::getId: return "Device::getId() - disconnected";
    case LinkOperation::readStrings: return "Device::readStrings() - disconnected";
    case LinkOperation::readConfiguration: return "Device::readConfiguration() - disconnected";
    case LinkOperation::readValues: return "Device::readValues() - disconnected";
    case LinkOperation::writeValueDirect: return "Device::writeValueDirect() - disconnected";
    case LinkOperation::updateRequests:
    case LinkOperation::writeRequests:
    case LinkOperation::readValueDirect: break;
    }
    return nullptr;
}

bool isNameTable(LinkOperation table)
{
    // Every operation other than readStrings counts as the structure table in the texts that use
    // this.
    return table == LinkOperation::readStrings;
}

const char* exchangePrefix(LinkOperation operation)
{
    // Only readValues attempts carry a prefix, for example "readValues rx error" against a bare
    // "rx error".
    return operation == LinkOperation::readValues ? "readValues " : "";
}

bool isDirectRead(LinkOperation operation)
{
    return operation == LinkOperation::readValueDirect;
}

const char* directReplyErrorTitle(LinkOperation operation)
{
    // Every operation other than readValueDirect gets the write title.
    return isDirectRead(operation) ? "Device::readValueDirect() - reply error"
                                   : "Device::writeValueDirect() - reply error";
}

} // namespace

// --- blocks shared by several traces ---

void printExceptionBlock(std::ostream& out, const char* title, const std::string& text)
{
    // The block is built as one string and passed to traceLine once, so its lines go out together;
    // a null title leaves out its line.
    std::string block = "********* EXCEPTION *********\n";
    if (title)
        block += std::string(title) + "\n";
    traceLine(out, block + text + "\n" + closingLine);
}

std::string maskedBytes(int count)
{
    std::string text;
    // Only the count shows: 3 gives "**:**:**", while 0 or a negative count gives "".
    for (int i = 0; i < count; ++i) {
        if (i)
            text += ':';
        text += "**";
    }
    return text;
}

void printErrorBlock(std::ostream& out, const std::string& title, const std::string& detail)
{
    // This has the same layout as the exception block, with the error banner and a detail line
    // between the title and the closing line.
    traceLine(out, std::string(errorBanner) + "\n" + title + "\n" + detail + "\n" + closingLine);
}

std::string replyCodeDetail(unsigned code)
{
    // The leading blank is part of the text: code 0x41 gives " code = 0x41".
    return " code = " + hexNumber(code);
}

void printNoLinkBlock(std::ostream& banner, std::ostream& message, const char* text)
{
    // These are three separate traceLine calls; the banner lines go to `banner` and the text to
    // `message`, which handleUpdateRequests sets to std::cout and std::cerr.
    traceLine(banner, errorBanner);
    traceLine(message, text);
    traceLine(banner, shortClosingLine);
}

// --- connection ---

void traceDeviceDestroyed(std::ostream& out)
{
    traceLine(out, "~Device()");
}

void tracePortSet(std::ostream& out, const std::string& port)
{
    traceLine(out, "Device::connect(\"" + port + "\")");
}

void traceConnecting(std::ostream& out)
{
    traceLine(out, "Device::connect()");
}

void traceSerialOpened(std::ostream& out)
{
    traceLine(out, "ser opened");
}

void traceConnectInitializing(std::ostream& out)
{
    traceLine(out, connectInitialize);
}

void traceInitialUpdates(std::ostream& out)
{
    traceLine(out, "handling initial updates");
}

void traceConnectFinished(std::ostream& out)
{
    traceLine(out, "* connecting finished");
}

void traceConnectFailed(std::ostream& out, const std::string& what)
{
    printExceptionBlock(out, connectInitialize, what);
}

void traceReconnected(std::ostream& out)
{
    traceLine(out, "********* Device was connected *********");
}

void traceReconnectFailed(std::ostream& out)
{
    traceLine(out, "********* Unable to connected *********");
}

void traceLinkLost(std::ostream& out, LinkOperation operation, const std::string& what)
{
    printExceptionBlock(out, linkLostTitle(operation), what);
}

// --- initialisation ---

void traceInitializing(std::ostream& out)
{
    traceLine(out, "Device::initialize()");
}

void traceInitializeWithoutLink(std::ostream& out)
{
    traceLine(out, "Device::initialize() - not connected");
}

void traceAdapterAddress(std::ostream& out)
{
    // Only six masked pairs are written; the adapter address itself never reaches the trace.
    traceLine(out, "MAC: " + maskedBytes(6));
}

void traceAdapterLoginStarted(std::ostream& out)
{
    traceLine(out, "Device::initialize() - trying to login with MAC");
}

void traceLoginStatusUpdating(std::ostream& out)
{
    traceLine(out, "Device::initialize() - updating login status");
}

void traceAdapterLoginResult(std::ostream& out, bool loggedIn)
{
    traceLine(out, loggedIn ? "Device::initialize() - MAC login successful"
                            : "Device::initialize() - MAC login not successful");
}

void traceTableReading(std::ostream& out, LinkOperation table)
{
    traceLine(out, isNameTable(table) ? "Device::initialize() - readStrings()"
                                      : "Device::initialize() - readConfiguration()");
}

void traceStructurePartRead(std::ostream& out, int part)
{
    // Each structure part is numbered by the caller's part index, and the last part gets the "
    // last" suffix below.
    traceLine(out, "Device::initialize() - readConfiguration() #" + std::to_string(part));
}

void traceStructureLastPartRead(std::ostream& out, int part)
{
    traceLine(out, "Device::initialize() - readConfiguration() #" + std::to_string(part) + " last");
}

void traceTooManyTableParts(std::ostream& out, int maxParts)
{
    traceLine(out, "Device::initialize() - more than " + std::to_string(maxParts) + " parts");
}

void traceTableReadFailed(std::ostream& out, LinkOperation table)
{
    traceLine(out, isNameTable(table) ? "Device::initialize() - ****** ERROR readStrings()"
                                      : "Device::initialize() - ****** ERROR readConfiguration()");
}

void traceMalformedConfiguration(std::ostream& out, const std::string& what)
{
    printExceptionBlock(out, "Device::initialize() - malformed configuration", what);
}

void printInitializeFinished(std::ostream& out)
{
    // Blank lines and two closing lines set the end of initialisation apart from the read-out
    // traces before it.
    traceLine(out, std::string("\n\n") + closingLine + "\n" + closingLine + "\n\n\nDevice::initialize() - finished");
}

// --- link commands ---

void traceAttemptNotSent(std::ostream& out, LinkOperation operation)
{
    traceLine(out, exchangePrefix(operation) + std::string("tx error"));
}

void traceAttemptUnanswered(std::ostream& out, LinkOperation operation)
{
    traceLine(out, exchangePrefix(operation) + std::string("rx error"));
}

void traceAttemptReplyRejected(std::ostream& out, LinkOperation operation)
{
    traceLine(out, exchangePrefix(operation) + std::string("check rx error"));
}

void tracePingWrongReply(std::ostream& out)
{
    traceLine(out, "ping reply error");
}

void tracePingWrongSize(std::ostream& out)
{
    traceLine(out, "ping reply has wrong size");
}

void tracePingContentMismatch(std::ostream& out)
{
    traceLine(out, "ping reply content does not match");
}

void tracePingFinished(std::ostream& out, std::size_t byteCount)
{
    traceLine(out, "ping with " + std::to_string(byteCount) + " bytes finished successfully");
}

void traceGetIdFailed(std::ostream& out)
{
    traceLine(out, "doGetId() error");
}

void traceGetIdWrongReply(std::ostream& out, unsigned code)
{
    // The reply code follows "buf[2]==" in hexadecimal, on its own line.
    traceLine(out, "getId reply error\nbuf[2]==" + hexNumber(code));
}

void traceGetIdFinished(std::ostream& out)
{
    traceLine(out, "getId finished");
}

void traceTablePartFailed(std::ostream& out, LinkOperation table)
{
    traceLine(out, isNameTable(table) ? "readStrings() error" : "readConfiguration error");
}

void traceTablePartWrongReply(std::ostream& out, LinkOperation table, int part, unsigned code)
{
    const char* const name = isNameTable(table) ? "Device::readStrings(" : "Device::readConfiguration(";
    // For example, part 2 of the name table with code 0x7 gives the title "Device::readStrings(2,
    // data) - reply error" and the detail " code = 0x7".
    printErrorBlock(out, name + std::to_string(part) + ", data) - reply error", replyCodeDetail(code));
}

void traceReadValuesWrongReply(std::ostream& out)
{
    traceLine(out, "readValues reply error");
}

void traceReadValuesFinished(std::ostream& out, int frameLength, const std::uint8_t* payload, int payloadLength)
{
    // The payload bytes are written as raw characters. A negative length is clamped to 0 before
    // the conversion to size_t, so it gives an empty section.
    const std::string bytes(reinterpret_cast<const char*>(payload),
                            static_cast<std::size_t>(std::max(payloadLength, 0)));
    traceLine(out,
              "size: " + std::to_string(frameLength) + "\n**********\n" + bytes + "\n**********\nreadValues finished");
}

// --- range exchanges ---

void traceUpdateWithoutLink(std::ostream& banner, std::ostream& message)
{
    printNoLinkBlock(banner, message, "Device::handleUpdateRequests() - no protocol");
}

void traceWriteRequest(std::ostream& out, unsigned frameBudget, int dataBudget)
{
    // Both budgets come from the RangeWalk of the frame just built, written before that frame is
    // exchanged.
    traceLine(out, "WRITE REQUEST " + std::to_string(frameBudget) + ' ' + std::to_string(dataBudget));
}

void traceWriteRequestsFailed(std::ostream& out)
{
    traceLine(out, "handleWriteRequests error");
}

// --- direct access ---

void traceDirectFailed(std::ostream& out, LinkOperation operation)
{
    traceLine(out, isDirectRead(operation) ? "readValueDirect error" : "writeValueDirect error");
}

void traceDirectWrongReply(std::ostream& out, LinkOperation operation, unsigned code)
{
    printErrorBlock(out, directReplyErrorTitle(operation), replyCodeDetail(code));
}

void traceDirectWrongSize(std::ostream& out, LinkOperation operation)
{
    printErrorBlock(out, directReplyErrorTitle(operation), " size error");
}

void traceLogin(std::ostream& out, std::uint8_t mode)
{
    // The mode shows in hexadecimal and the key as eight masked pairs: adapterLogin gives "LOGIN
    // (0x13): " followed by eight "**" joined by ':'.
    traceLine(out, "LOGIN (" + hexNumber(mode) + "): " + maskedBytes(8));
}

void traceHostKeyWrite(std::ostream& out)
{
    // Like the login trace, only eight masked pairs are written, never the key bytes.
    traceLine(out, "HOSTKEY: " + maskedBytes(8));
}
