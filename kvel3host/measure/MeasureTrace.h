#pragma once

#include "pion/net/HTTPRequest.hpp"

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

// The trace lines of the web services. Each function writes to the stream it is given, so the
// caller decides between standard output, error and log. Every text goes out in one piece and
// is flushed, so that lines of concurrent requests stay whole.

// What stands in a trace for the value of a password.
inline constexpr std::string_view maskedPassword = "********";

// "******** ERROR": a streamed response given up part way.
void traceBrokenResponse(std::ostream& out);

// Services being built, configured, started and stopped:
// "*** <service>()" and "*** ~<service>()".
void traceServiceCreated(std::ostream& out, const char* service);
void traceServiceDestroyed(std::ostream& out, const char* service);
// "*** setOption("<name>", "<value>") - START" and "*** setOption() - END".
void traceOptionStart(std::ostream& out, const std::string& name, const std::string& value);
void traceOptionEnd(std::ostream& out);
// "*** START" and "*** STOP".
void traceServiceStart(std::ostream& out);
void traceServiceStop(std::ostream& out);
// "device disconnected": the measurement service has let its device go.
void traceDeviceDisconnected(std::ostream& out);

// The line of a request to the measurement service: "*** GET-REQUEST for "<resource>"",
// " QueryString: " and the query when there is one, " Content: " with the body, its length and
// its Content-Type when there is a body. Parameters as traceParameters gives them.
void traceMeasureRequest(std::ostream& out, const pion::net::HTTPRequest& request, std::string_view body);
// The same line for the tool service, with the body but neither its length nor its type.
void traceToolRequest(std::ostream& out, const pion::net::HTTPRequest& request, std::string_view body);

// lookup.xml: "*** Lookup Request" with a line "    <part>" for every part, and
// "  * Not connected!" when there was no device to ask.
void traceLookupRequest(std::ostream& out, const std::vector<std::string>& parts);
void traceLookupNotConnected(std::ostream& out);

// "[<name>]=<value>", both with control bytes escaped: a name=value pair that a client sent.
std::string tracedAssignment(const std::string& name, const std::string& value);

// write.xml, a line a part, control bytes escaped: "write: [<id>]=<value>",
// "write refused: [<id>] the value holds a control character" and
// "write without value: <part>".
void traceWrite(std::ostream& out, const std::string& id, const std::string& value);
void traceWriteRefused(std::ostream& out, const std::string& id);
// The refusal's line, which is also what the server-error page of such a write says.
std::string writeRefusedText(const std::string& id);
void traceWriteWithoutValue(std::ostream& out, const std::string& part);
// What the server-error page of a write says when the device did not take its values.
std::string writeNotTakenText();

// security.xml: "<name> = <value>", the value of "password" masked.
void traceSecurityParameter(std::ostream& out, const std::string& name, const std::string& value);

// logger.xml: "delete refused: <name> is being recorded" and
// "logger start: the device on '<port>' cannot be reached, no recording started".
void traceDeleteRefused(std::ostream& out, const std::string& name);
void traceRecordingNotStarted(std::ostream& out, const std::string& port);

// The configuration upload. Each text begins with a line feed and ends without one, so the
// line it opens is ended by whatever trace comes next on the stream:
// "\nContent-Disposition detected: '<item>'", "\nparsing xml", "\nexpecting xml-end".
void traceContentDisposition(std::ostream& out, const std::string& item);
void traceConfigParsing(std::ostream& out);
void traceConfigExpectingEnd(std::ostream& out);
// "\ntransferring data ..." and "\ntransferring data finished!", and the failures
// "\nXML ERROR: <text>" (also for a document holding a control character) and
// "\nDatapoint content ERROR: <text>".
void traceConfigTransferring(std::ostream& out);
void traceConfigTransferred(std::ostream& out);
void traceConfigXmlError(std::ostream& out, const std::string& text);
void traceConfigControlCharacter(std::ostream& out);
void traceConfigValueError(std::ostream& out, const std::string& text);
// Uploads that load nothing: "\nno configuration file" (no part named "configfile"),
// "\nnot a configuration" (its first element is no `ventaro-config`), "\ndevice not
// connected", and "\ntransferring data failed!" when the device did not take every value.
void traceConfigMissing(std::ostream& out);
void traceConfigNotConfiguration(std::ostream& out);
void traceConfigNotConnected(std::ostream& out);
void traceConfigTransferFailed(std::ostream& out);

// Multipart parsing. The Content-Type, in the upload's form: "\nno Content-Type",
// "\ninvalid Content-Type", "\ndetected: '<item>'" for each item behind the type,
// "\ninvalid boundary" and "\nboundary: '<boundary>'". A part: "header: <line>" and a line
// feed for each header line, "part size=<length>" and a line feed.
void traceMultipartNoContentType(std::ostream& out);
void traceMultipartInvalidContentType(std::ostream& out);
void traceMultipartItem(std::ostream& out, const std::string& item);
void traceMultipartInvalidBoundary(std::ostream& out);
void traceMultipartBoundary(std::ostream& out, const std::string& boundary);
void traceMultipartHeader(std::ostream& out, const std::string& line);
void traceMultipartPartSize(std::ostream& out, std::size_t length);

// The value streams (paths with control bytes escaped): "  ### <path>" for a path
// that names an item, "  ### ERROR ### <path>" for one that does not.
void traceStreamPath(std::ostream& out, const std::string& path);
void traceStreamPathUnknown(std::ostream& out, const std::string& path);
// The zdat stream: "  ### Parsing request ### ", for each query part
// "  ###   querryVars[i]: <raw part>" and "  ###   entryPath: <decoded part>",
// "  ### generating reply interval=<interval> samples=<samples> ### " and
// "  ### start answer ### ".
void traceZdatParsing(std::ostream& out);
void traceZdatQueryPart(std::ostream& out, const std::string& raw, const std::string& decoded);
void traceZdatGenerating(std::ostream& out, std::int32_t interval, std::int32_t samples);
void traceZdatAnswerStart(std::ostream& out);
