#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>

// The trace lines of the device room. Each function writes its line(s) to the stream(s) it is
// given, each line or block whole and flushed; callers choose the stream (cout, cerr or clog),
// which is part of the trace.

// The device operations that traces name.
enum class LinkOperation {
    ping,
    getId,
    readStrings,
    readConfiguration,
    readValues,
    updateRequests,
    writeRequests,
    readValueDirect,
    writeValueDirect,
};

// --- blocks shared by several traces ---

// The banner block around a caught exception; no title line when title is null.
void printExceptionBlock(std::ostream& out, const char* title, const std::string& text);

// Key bytes (login key, host key and the adapter address they are made of) in place of
// their "xx:xx:..." form: the bytes themselves never go into a trace.
std::string maskedBytes(int count);

// The banner block around a failed exchange: the error banner, the title and detail
// lines, and the closing line of asterisks.
void printErrorBlock(std::ostream& out, const std::string& title, const std::string& detail);

// The detail line of an error block that names an unexpected reply code.
std::string replyCodeDetail(unsigned code);

// The error banner on banner, the text on message and a short closing line on banner: the
// trace of a request made while no link is open.
void printNoLinkBlock(std::ostream& banner, std::ostream& message, const char* text);

// --- connection ---

// "~Device()".
void traceDeviceDestroyed(std::ostream& out);
// `Device::connect("PORT")`: the port the next connection opens.
void tracePortSet(std::ostream& out, const std::string& port);
// "Device::connect()".
void traceConnecting(std::ostream& out);
// "ser opened".
void traceSerialOpened(std::ostream& out);
// "Device::connect() - initialize()".
void traceConnectInitializing(std::ostream& out);
// "handling initial updates".
void traceInitialUpdates(std::ostream& out);
// "* connecting finished".
void traceConnectFinished(std::ostream& out);
// The exception block titled "Device::connect() - initialize()" with the failure's text.
void traceConnectFailed(std::ostream& out, const std::string& what);
// "********* Device was connected *********".
void traceReconnected(std::ostream& out);
// "********* Unable to connected *********".
void traceReconnectFailed(std::ostream& out);
// The exception block of a link that failed inside the operation, titled
// "Device::OPERATION() - disconnected" for ping, getId, the two tables, readValues and
// writeValueDirect, without a title line for the others.
void traceLinkLost(std::ostream& out, LinkOperation operation, const std::string& what);

// --- initialisation ---

// "Device::initialize()".
void traceInitializing(std::ostream& out);
// "Device::initialize() - not connected".
void traceInitializeWithoutLink(std::ostream& out);
// "MAC: " and the six masked bytes of the adapter address.
void traceAdapterAddress(std::ostream& out);
// "Device::initialize() - trying to login with MAC".
void traceAdapterLoginStarted(std::ostream& out);
// "Device::initialize() - updating login status".
void traceLoginStatusUpdating(std::ostream& out);
// "Device::initialize() - MAC login successful", or "... not successful".
void traceAdapterLoginResult(std::ostream& out, bool loggedIn);
// "Device::initialize() - readStrings()" or "... - readConfiguration()": the read-out of a
// table (operation readStrings or readConfiguration) begins.
void traceTableReading(std::ostream& out, LinkOperation table);
// "Device::initialize() - readConfiguration() #PART": a part of the structure came, more follow.
void traceStructurePartRead(std::ostream& out, int part);
// "Device::initialize() - readConfiguration() #PART last".
void traceStructureLastPartRead(std::ostream& out, int part);
// "Device::initialize() - more than MAX parts".
void traceTooManyTableParts(std::ostream& out, int maxParts);
// "Device::initialize() - ****** ERROR readStrings()" or "... readConfiguration()".
void traceTableReadFailed(std::ostream& out, LinkOperation table);
// The exception block titled "Device::initialize() - malformed configuration".
void traceMalformedConfiguration(std::ostream& out, const std::string& what);
// The block that ends a device's initialisation.
void printInitializeFinished(std::ostream& out);

// --- link commands ---

// "tx error", "rx error" and "check rx error": one attempt, without retries, was not sent,
// got no reply, or got a reply that was refused; after the prefix "readValues " for
// readValues and none for ping.
void traceAttemptNotSent(std::ostream& out, LinkOperation operation);
void traceAttemptUnanswered(std::ostream& out, LinkOperation operation);
void traceAttemptReplyRejected(std::ostream& out, LinkOperation operation);
// "ping reply error": the reply code is not the ping reply.
void tracePingWrongReply(std::ostream& out);
// "ping reply has wrong size".
void tracePingWrongSize(std::ostream& out);
// "ping reply content does not match".
void tracePingContentMismatch(std::ostream& out);
// "ping with COUNT bytes finished successfully".
void tracePingFinished(std::ostream& out, std::size_t byteCount);
// "doGetId() error".
void traceGetIdFailed(std::ostream& out);
// "getId reply error", then "buf[2]==0xCODE" in hexadecimal.
void traceGetIdWrongReply(std::ostream& out, unsigned code);
// "getId finished".
void traceGetIdFinished(std::ostream& out);
// "readStrings() error" or "readConfiguration error": a table part got no reply.
void traceTablePartFailed(std::ostream& out, LinkOperation table);
// The error block titled "Device::readStrings(PART, data) - reply error" (or
// readConfiguration) with the reply code.
void traceTablePartWrongReply(std::ostream& out, LinkOperation table, int part, unsigned code);
// "readValues reply error".
void traceReadValuesWrongReply(std::ostream& out);
// "size: LENGTH", the payload's bytes as they are between two lines of ten asterisks, then
// "readValues finished".
void traceReadValuesFinished(std::ostream& out, int frameLength, const std::uint8_t* payload, int payloadLength);

// --- range exchanges ---

// The no-link block of "Device::handleUpdateRequests() - no protocol".
void traceUpdateWithoutLink(std::ostream& banner, std::ostream& message);
// "WRITE REQUEST FRAME DATA": the budgets left after building a write frame.
void traceWriteRequest(std::ostream& out, unsigned frameBudget, int dataBudget);
// "handleWriteRequests error".
void traceWriteRequestsFailed(std::ostream& out);

// --- direct access (operation readValueDirect or writeValueDirect) ---

// "readValueDirect error" or "writeValueDirect error": the exchange failed.
void traceDirectFailed(std::ostream& out, LinkOperation operation);
// The error block titled "Device::readValueDirect() - reply error" (or write) with the code.
void traceDirectWrongReply(std::ostream& out, LinkOperation operation, unsigned code);
// The same block with " size error" in place of the code.
void traceDirectWrongSize(std::ostream& out, LinkOperation operation);
// "LOGIN (0xMODE): " and eight masked key bytes.
void traceLogin(std::ostream& out, std::uint8_t mode);
// "HOSTKEY: " and eight masked key bytes.
void traceHostKeyWrite(std::ostream& out);
