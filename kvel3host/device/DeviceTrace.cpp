#include "DeviceTrace.h"

#include <algorithm>
#include <sstream>

namespace {

const char* const errorBanner = "********* ERROR *********";
const char* const closingLine = "*****************************";
const char* const shortClosingLine = "*************************";
const char* const connectInitialize = "Device::connect() - initialize()";

void line(std::ostream& out, const char* text)
{
    out << text << std::endl;
}

// The title of the exception block when the link fails inside the operation; null for the
// operations traced without one.
const char* linkLostTitle(LinkOperation operation)
{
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
    return table == LinkOperation::readStrings;
}

const char* exchangePrefix(LinkOperation operation)
{
    return operation == LinkOperation::readValues ? "readValues " : "";
}

bool isDirectRead(LinkOperation operation)
{
    return operation == LinkOperation::readValueDirect;
}

const char* directReplyErrorTitle(LinkOperation operation)
{
    return isDirectRead(operation) ? "Device::readValueDirect() - reply error"
                                   : "Device::writeValueDirect() - reply error";
}

} // namespace

// --- blocks shared by several traces ---

void printExceptionBlock(std::ostream& out, const char* title, const std::string& text)
{
    out << "********* EXCEPTION *********" << std::endl;
    if (title)
        out << title << std::endl;
    out << text << std::endl << closingLine << std::endl;
}

std::string maskedBytes(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        if (i)
            text += ':';
        text += "**";
    }
    return text;
}

void printErrorBlock(std::ostream& out, const std::string& title, const std::string& detail)
{
    out << errorBanner << std::endl << title << std::endl << detail << std::endl << closingLine << std::endl;
}

std::string replyCodeDetail(unsigned code)
{
    std::ostringstream text;
    text << " code = 0x" << std::hex << code;
    return text.str();
}

void printNoLinkBlock(std::ostream& banner, std::ostream& message, const char* text)
{
    banner << errorBanner << std::endl;
    message << text << std::endl;
    banner << shortClosingLine << std::endl;
}

// --- connection ---

void traceDeviceDestroyed(std::ostream& out)
{
    line(out, "~Device()");
}

void tracePortSet(std::ostream& out, const std::string& port)
{
    out << "Device::connect(\"" << port << "\")" << std::endl;
}

void traceConnecting(std::ostream& out)
{
    line(out, "Device::connect()");
}

void traceSerialOpened(std::ostream& out)
{
    line(out, "ser opened");
}

void traceConnectInitializing(std::ostream& out)
{
    line(out, connectInitialize);
}

void traceInitialUpdates(std::ostream& out)
{
    line(out, "handling initial updates");
}

void traceConnectFinished(std::ostream& out)
{
    line(out, "* connecting finished");
}

void traceConnectFailed(std::ostream& out, const std::string& what)
{
    printExceptionBlock(out, connectInitialize, what);
}

void traceReconnected(std::ostream& out)
{
    line(out, "********* Device was connected *********");
}

void traceReconnectFailed(std::ostream& out)
{
    line(out, "********* Unable to connected *********");
}

void traceLinkLost(std::ostream& out, LinkOperation operation, const std::string& what)
{
    printExceptionBlock(out, linkLostTitle(operation), what);
}

// --- initialisation ---

void traceInitializing(std::ostream& out)
{
    line(out, "Device::initialize()");
}

void traceInitializeWithoutLink(std::ostream& out)
{
    line(out, "Device::initialize() - not connected");
}

void traceAdapterAddress(std::ostream& out)
{
    out << "MAC: " << maskedBytes(6) << std::endl;
}

void traceAdapterLoginStarted(std::ostream& out)
{
    line(out, "Device::initialize() - trying to login with MAC");
}

void traceLoginStatusUpdating(std::ostream& out)
{
    line(out, "Device::initialize() - updating login status");
}

void traceAdapterLoginResult(std::ostream& out, bool loggedIn)
{
    line(out,
         loggedIn ? "Device::initialize() - MAC login successful" : "Device::initialize() - MAC login not successful");
}

void traceTableReading(std::ostream& out, LinkOperation table)
{
    line(out,
         isNameTable(table) ? "Device::initialize() - readStrings()" : "Device::initialize() - readConfiguration()");
}

void traceStructurePartRead(std::ostream& out, int part)
{
    out << "Device::initialize() - readConfiguration() #" << part << std::endl;
}

void traceStructureLastPartRead(std::ostream& out, int part)
{
    out << "Device::initialize() - readConfiguration() #" << part << " last" << std::endl;
}

void traceTooManyTableParts(std::ostream& out, int maxParts)
{
    out << "Device::initialize() - more than " << maxParts << " parts" << std::endl;
}

void traceTableReadFailed(std::ostream& out, LinkOperation table)
{
    line(out, isNameTable(table) ? "Device::initialize() - ****** ERROR readStrings()"
                                 : "Device::initialize() - ****** ERROR readConfiguration()");
}

void traceMalformedConfiguration(std::ostream& out, const std::string& what)
{
    printExceptionBlock(out, "Device::initialize() - malformed configuration", what);
}

void printInitializeFinished(std::ostream& out)
{
    out << std::endl
        << std::endl
        << closingLine << std::endl
        << closingLine << std::endl
        << std::endl
        << std::endl
        << "Device::initialize() - finished" << std::endl;
}

// --- link commands ---

void traceAttemptNotSent(std::ostream& out, LinkOperation operation)
{
    out << exchangePrefix(operation) << "tx error" << std::endl;
}

void traceAttemptUnanswered(std::ostream& out, LinkOperation operation)
{
    out << exchangePrefix(operation) << "rx error" << std::endl;
}

void traceAttemptReplyRejected(std::ostream& out, LinkOperation operation)
{
    out << exchangePrefix(operation) << "check rx error" << std::endl;
}

void tracePingWrongReply(std::ostream& out)
{
    line(out, "ping reply error");
}

void tracePingWrongSize(std::ostream& out)
{
    line(out, "ping reply has wrong size");
}

void tracePingContentMismatch(std::ostream& out)
{
    line(out, "ping reply content does not match");
}

void tracePingFinished(std::ostream& out, std::size_t byteCount)
{
    out << "ping with " << byteCount << " bytes finished successfully" << std::endl;
}

void traceFrameDumpEnd(std::ostream& out)
{
    out << std::endl;
}

void traceGetIdFailed(std::ostream& out)
{
    line(out, "doGetId() error");
}

void traceGetIdWrongReply(std::ostream& out, unsigned code)
{
    out << "getId reply error" << std::endl << "buf[2]==0x" << std::hex << code << std::dec << std::endl;
}

void traceGetIdFinished(std::ostream& out)
{
    line(out, "getId finished");
}

void traceTablePartFailed(std::ostream& out, LinkOperation table)
{
    line(out, isNameTable(table) ? "readStrings() error" : "readConfiguration error");
}

void traceTablePartWrongReply(std::ostream& out, LinkOperation table, int part, unsigned code)
{
    const char* const name = isNameTable(table) ? "Device::readStrings(" : "Device::readConfiguration(";
    printErrorBlock(out, name + std::to_string(part) + ", data) - reply error", replyCodeDetail(code));
}

void traceReadValuesWrongReply(std::ostream& out)
{
    line(out, "readValues reply error");
}

void traceReadValuesFinished(std::ostream& out, int frameLength, const std::uint8_t* payload, int payloadLength)
{
    out << "size: " << frameLength << std::endl
        << "**********" << std::endl
        << std::string(reinterpret_cast<const char*>(payload), static_cast<std::size_t>(std::max(payloadLength, 0)))
        << std::endl
        << "**********" << std::endl
        << "readValues finished" << std::endl;
}

// --- range exchanges ---

void traceUpdateWithoutLink(std::ostream& banner, std::ostream& message)
{
    printNoLinkBlock(banner, message, "Device::handleUpdateRequests() - no protocol");
}

void traceWriteRequest(std::ostream& out, unsigned frameBudget, int dataBudget)
{
    out << "WRITE REQUEST " << frameBudget << ' ' << dataBudget << std::endl;
}

void traceWriteRequestsFailed(std::ostream& out)
{
    line(out, "handleWriteRequests error");
}

// --- direct access ---

void traceDirectFailed(std::ostream& out, LinkOperation operation)
{
    line(out, isDirectRead(operation) ? "readValueDirect error" : "writeValueDirect error");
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
    out << "LOGIN (0x" << std::hex << static_cast<unsigned>(mode) << std::dec << "): " << maskedBytes(8) << std::endl;
}

void traceHostKeyWrite(std::ostream& out)
{
    out << "HOSTKEY: " << maskedBytes(8) << std::endl;
}
