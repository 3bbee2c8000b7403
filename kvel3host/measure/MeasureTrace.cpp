/*
 * Builds every trace line of the web services as one string and hands it to traceLine with the
 * stream the caller chose, so each line reaches the stream in a single call. Client text such as
 * ids, values, stream paths, queries, bodies and the request's Content-Type goes through
 * escapeControlBytes or traceParameters before it joins a line. A password's value is replaced by
 * maskedPassword. The configuration-upload and multipart content-type texts go through
 * traceAfterLineFeed and so leave their line open for the next trace; the others end their own
 * line.
 */
#include "MeasureTrace.h"

#include "ParameterMap.h"

#include "movra/logging/trace_line.h"
#include "pion/net/HTTPTypes.hpp"

using movra::logging::traceLine;

namespace {

// The configuration upload's form: the line feed comes first and the text leaves its line
// open, for the next text to end.
void traceAfterLineFeed(std::ostream& out, const std::string& text)
{
    // The empty third argument to traceLine is what leaves the text without its line end, and the
    // leading line feed ends whatever line an earlier open trace left, so two of these in a row
    // still give one text a line.
    traceLine(out, "\n" + text, "");
}

// "*** <method>-REQUEST for "<resource>"" and the query string when there is one.
std::string requestHead(const pion::net::HTTPRequest& request)
{
    // The query part is left out entirely when the query string is empty, so a plain GET of
    // "device.xml" gives just *** GET-REQUEST for "device.xml".
    std::string line = "*** " + request.getMethod() + "-REQUEST for \"" + request.getResource() + "\"";
    if (!request.getQueryString().empty())
        line += " QueryString: " + traceParameters(request.getQueryString());
    return line;
}

} // namespace

void traceBrokenResponse(std::ostream& out)
{
    traceLine(out, "******** ERROR");
}

void traceServiceCreated(std::ostream& out, const char* service)
{
    // `service` must point to a C string, since it is appended to a std::string; "MeasureService"
    // gives "*** MeasureService()", and traceServiceDestroyed puts a tilde before the same name.
    traceLine(out, std::string("*** ") + service + "()");
}

void traceServiceDestroyed(std::ostream& out, const char* service)
{
    traceLine(out, std::string("*** ~") + service + "()");
}

void traceOptionStart(std::ostream& out, const std::string& name, const std::string& value)
{
    // The END line names no option, so a START line is paired with its END only by their order on
    // the stream.
    traceLine(out, "*** setOption(\"" + name + "\", \"" + value + "\") - START");
}

void traceOptionEnd(std::ostream& out)
{
    traceLine(out, "*** setOption() - END");
}

void traceServiceStart(std::ostream& out)
{
    traceLine(out, "*** START");
}

void traceServiceStop(std::ostream& out)
{
    traceLine(out, "*** STOP");
}

void traceDeviceDisconnected(std::ostream& out)
{
    traceLine(out, "device disconnected");
}

void traceMeasureRequest(std::ostream& out, const pion::net::HTTPRequest& request, std::string_view body)
{
    std::string line = requestHead(request);
    if (!body.empty()) {
        // The length is the request's declared content length, not the size of `body`, and the
        // Content-Type is escaped because the client chose it; with an empty body none of the
        // three fields appear, whatever length the request declared.
        line += " Content: " + traceParameters(body) + " length: " + std::to_string(request.getContentLength()) +
                " Content-Type: " + escapeControlBytes(request.getHeader(pion::net::HTTPTypes::HEADER_CONTENT_TYPE));
    }
    traceLine(out, line);
}

void traceToolRequest(std::ostream& out, const pion::net::HTTPRequest& request, std::string_view body)
{
    std::string line = requestHead(request);
    if (!body.empty())
        line += " Content: " + traceParameters(body);
    traceLine(out, line);
}

std::string tracedAssignment(const std::string& name, const std::string& value)
{
    // Both come from the client: escaped, they can neither end a line nor forge one.
    return "[" + escapeControlBytes(name) + "]=" + escapeControlBytes(value);
}

void traceLookupRequest(std::ostream& out, const std::vector<std::string>& parts)
{
    // The head and every part are joined with line feeds into one string, so the whole lookup goes
    // out in one traceLine call and another request's trace cannot land between its parts.
    std::string lines = "*** Lookup Request";
    for (const std::string& part : parts)
        lines += "\n    " + part;
    traceLine(out, lines);
}

void traceLookupNotConnected(std::ostream& out)
{
    traceLine(out, "  * Not connected!");
}

void traceWrite(std::ostream& out, const std::string& id, const std::string& value)
{
    // Reuses tracedAssignment, so an id "a" with value "1" gives "write: [a]=1" with both sides
    // escaped.
    traceLine(out, "write: " + tracedAssignment(id, value));
}

std::string writeRefusedText(const std::string& id)
{
    // Shared by the trace and the server-error page, so both say the same words; only the id
    // appears, never the refused value.
    return "write refused: [" + escapeControlBytes(id) + "] the value holds a control character";
}

void traceWriteRefused(std::ostream& out, const std::string& id)
{
    traceLine(out, writeRefusedText(id));
}

std::string writeNotTakenText()
{
    return "the device did not take the values written";
}

void traceWriteWithoutValue(std::ostream& out, const std::string& part)
{
    traceLine(out, "write without value: " + escapeControlBytes(part));
}

void traceSecurityParameter(std::ostream& out, const std::string& name, const std::string& value)
{
    // The password is a credential: its text stays out of the trace.
    traceLine(out, name + " = " + (name == "password" ? std::string(maskedPassword) : value));
}

void traceDeleteRefused(std::ostream& out, const std::string& name)
{
    traceLine(out, "delete refused: " + name + " is being recorded");
}

void traceRecordingNotStarted(std::ostream& out, const std::string& port)
{
    traceLine(out, "logger start: the device on '" + port + "' cannot be reached, no recording started");
}

void traceContentDisposition(std::ostream& out, const std::string& item)
{
    traceAfterLineFeed(out, "Content-Disposition detected: '" + item + "'");
}

void traceConfigParsing(std::ostream& out)
{
    traceAfterLineFeed(out, "parsing xml");
}

void traceConfigExpectingEnd(std::ostream& out)
{
    traceAfterLineFeed(out, "expecting xml-end");
}

void traceConfigTransferring(std::ostream& out)
{
    traceAfterLineFeed(out, "transferring data ...");
}

void traceConfigTransferred(std::ostream& out)
{
    traceAfterLineFeed(out, "transferring data finished!");
}

void traceConfigXmlError(std::ostream& out, const std::string& text)
{
    traceAfterLineFeed(out, "XML ERROR: " + text);
}

void traceConfigControlCharacter(std::ostream& out)
{
    // Goes through traceConfigXmlError, so this failure carries the same "XML ERROR: " prefix and
    // open-line form as a parse error.
    traceConfigXmlError(out, "control character in the document");
}

void traceConfigValueError(std::ostream& out, const std::string& text)
{
    traceAfterLineFeed(out, "Datapoint content ERROR: " + text);
}

void traceConfigMissing(std::ostream& out)
{
    traceAfterLineFeed(out, "no configuration file");
}

void traceConfigNotConfiguration(std::ostream& out)
{
    traceAfterLineFeed(out, "not a configuration");
}

void traceConfigNotConnected(std::ostream& out)
{
    traceAfterLineFeed(out, "device not connected");
}

void traceConfigTransferFailed(std::ostream& out)
{
    traceAfterLineFeed(out, "transferring data failed!");
}

void traceMultipartNoContentType(std::ostream& out)
{
    traceAfterLineFeed(out, "no Content-Type");
}

void traceMultipartInvalidContentType(std::ostream& out)
{
    traceAfterLineFeed(out, "invalid Content-Type");
}

void traceMultipartItem(std::ostream& out, const std::string& item)
{
    traceAfterLineFeed(out, "detected: '" + item + "'");
}

void traceMultipartInvalidBoundary(std::ostream& out)
{
    traceAfterLineFeed(out, "invalid boundary");
}

void traceMultipartBoundary(std::ostream& out, const std::string& boundary)
{
    traceAfterLineFeed(out, "boundary: '" + boundary + "'");
}

void traceMultipartHeader(std::ostream& out, const std::string& line)
{
    // Unlike the content-type traces, part traces end their own line, so each header line and the
    // part size stand on lines of their own.
    traceLine(out, "header: " + line);
}

void traceMultipartPartSize(std::ostream& out, std::size_t length)
{
    traceLine(out, "part size=" + std::to_string(length));
}

void traceStreamPath(std::ostream& out, const std::string& path)
{
    traceLine(out, "  ### " + escapeControlBytes(path));
}

void traceStreamPathUnknown(std::ostream& out, const std::string& path)
{
    traceLine(out, "  ### ERROR ### " + escapeControlBytes(path));
}

void traceZdatParsing(std::ostream& out)
{
    traceLine(out, "  ### Parsing request ### ");
}

void traceZdatQueryPart(std::ostream& out, const std::string& raw, const std::string& decoded)
{
    // Two lines per query part, each its own traceLine call: the raw part as given, then the
    // decoded path escaped.
    traceLine(out, "  ###   querryVars[i]: " + raw);
    traceLine(out, "  ###   entryPath: " + escapeControlBytes(decoded));
}

void traceZdatGenerating(std::ostream& out, std::int32_t interval, std::int32_t samples)
{
    // Both counts are printed as decimal integers, a negative one with its sign: an interval of
    // 1000 and 5 samples give "generating reply interval=1000 samples=5".
    traceLine(out, "  ### generating reply interval=" + std::to_string(interval) +
                       " samples=" + std::to_string(samples) + " ### ");
}

void traceZdatAnswerStart(std::ostream& out)
{
    traceLine(out, "  ### start answer ### ");
}
