/*
 * Formats the server's trace lines in fixed wording and writes each through traceLine to the
 * stream it is given. Run steps go through traceRunStep, which puts "* " in front. Each part, name
 * or value from a configuration body is first cut by cutForTrace and then passed through
 * escapeControlBytes. configNotSavedText is the only function that returns its text instead of
 * writing it.
 */
#include "HostTrace.h"

#include "measure/MeasureTrace.h"
#include "measure/ParameterMap.h"

#include "movra/logging/trace_line.h"

using movra::logging::traceLine;

namespace {

void traceRunStep(std::ostream& out, std::string_view step)
{
    // For example, step "Init port" becomes the line "* Init port".
    traceLine(out, "* " + std::string(step));
}

} // namespace

void traceMarker(std::ostream& out, const char* tag)
{
    // The trailing blank after the stars is part of the marker and stays in the line.
    traceLine(out, "************************ " + std::string(tag) + " *********************** ");
}

void traceServerStarted(std::ostream& out)
{
    traceRunStep(out, "KVEL3 Server started");
}

void traceConfigFileOpened(std::ostream& out)
{
    traceRunStep(out, "Config file opened");
}

void traceInitPort(std::ostream& out)
{
    traceRunStep(out, "Init port");
}

void traceSerialDevice(std::ostream& out, const std::string& name, const std::string& port)
{
    traceLine(out, "Serial device " + name + " = " + port);
}

void traceConfigFolder(std::ostream& out, const std::string& folder)
{
    traceLine(out, folder);
}

void traceServiceBound(std::ostream& out, const std::string& resource, const std::string& service)
{
    // Resource "/meas" with service "MeasureService" gives "*** Resource: '/meas' service:
    // '***MeasureService***'".
    traceLine(out, "*** Resource: '" + resource + "' service: '***" + service + "***'");
}

void traceServiceParameter(std::ostream& out, const std::string& key, const std::string& value)
{
    traceLine(out, "    Parameter: '" + key + "' value: '" + value + "'");
}

void traceEndedOnError(std::ostream& out, const std::string& reason)
{
    traceLine(out, "kvel3host ended on an error: " + reason);
}

void traceListingFailure(std::ostream& out, const std::string& text)
{
    traceLine(out, "**** EXCEPTION: " + text);
}

void traceConfigServiceRequest(std::ostream& out, const pion::net::HTTPRequest& request)
{
    // Both lines go out in one traceLine call with a newline inside, so they stay together.
    traceLine(out, "*** " + request.getMethod() + "-REQUEST for " + request.getResource() +
                       "\n    QueryString:" + request.getQueryString());
}

void traceListedPort(std::ostream& out, const std::string& name, const std::string& port)
{
    traceLine(out, "**** PORT " + name + " " + port);
}

void traceListedDevice(std::ostream& out, const std::string& entry, const std::string& port)
{
    traceLine(out, "**** DEV " + entry + " " + port);
}

void traceConfigRequest(std::ostream& out)
{
    traceLine(out, "**** CONFIG REQUEST");
}

void traceConfigPart(std::ostream& out, std::string_view part)
{
    // The escaping works on the text that has already been cut.
    traceLine(out, "    " + escapeControlBytes(cutForTrace(part)));
}

void tracePortCheck(std::ostream& out, const std::string& pattern)
{
    traceLine(out, "CHECK: " + pattern);
}

void traceConfigParameter(std::ostream& out, std::string_view name, std::string_view value)
{
    // Name and value are cut separately before tracedAssignment joins them, so a long name cannot
    // crowd out the value.
    traceLine(out, "parameter: " + tracedAssignment(cutForTrace(name), cutForTrace(value)));
}

void traceConfigPartWithoutValue(std::ostream& out, std::string_view part)
{
    traceLine(out, "parameter without value: " + escapeControlBytes(cutForTrace(part)));
}

void traceConfigPartsLeftOut(std::ostream& out, std::size_t count)
{
    // A count of 3 gives "**** 3 further parts not traced".
    traceLine(out, "**** " + std::to_string(count) + " further parts not traced");
}

std::string configNotSavedText(const std::string& reason)
{
    // This text is returned rather than traced, so one wording serves both the event log and the
    // reply.
    return "The configuration was not saved, nothing was changed: " + reason;
}

void traceConfigNotSaved(std::ostream& out, const std::string& reason)
{
    traceLine(out, "**** CONFIG NOT SAVED: " + reason);
}

void traceStaleTemporaryRemoved(std::ostream& out, const std::string& file)
{
    traceRunStep(out, "Removed a temporary file of a broken-off save: " + file);
}
