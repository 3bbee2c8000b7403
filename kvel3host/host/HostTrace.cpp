#include "HostTrace.h"

#include "MeasureTrace.h"
#include "ParameterMap.h"

namespace {

void traceRunStep(std::ostream& out, const char* step)
{
    out << "* " << step << std::endl;
}

} // namespace

void traceMarker(std::ostream& out, const char* tag)
{
    out << "************************ " << tag << " *********************** " << std::endl;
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
    out << "Serial device " << name << " = " << port << std::endl;
}

void traceConfigFolder(std::ostream& out, const std::string& folder)
{
    out << folder << std::endl;
}

void traceServiceBound(std::ostream& out, const std::string& resource, const std::string& service)
{
    out << "*** Resource: '" << resource << "' service: '***" << service << "***'" << std::endl;
}

void traceServiceParameter(std::ostream& out, const std::string& key, const std::string& value)
{
    out << "    Parameter: '" << key << "' value: '" << value << "'" << std::endl;
}

void traceEndedOnError(std::ostream& out, const std::string& reason)
{
    out << "kvel3host ended on an error: " << reason << std::endl;
}

void traceListingFailure(std::ostream& out, const std::string& text)
{
    traceLine(out, "**** EXCEPTION: " + text);
}

void traceConfigServiceRequest(std::ostream& out, const pion::net::HTTPRequest& request)
{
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

void traceConfigPart(std::ostream& out, const std::string& part)
{
    traceLine(out, "    " + escapeControlBytes(part));
}

void tracePortCheck(std::ostream& out, const std::string& pattern)
{
    traceLine(out, "CHECK: " + pattern);
}

void traceConfigParameter(std::ostream& out, const std::string& name, const std::string& value)
{
    traceLine(out, "parameter: " + tracedAssignment(name, value));
}

void traceConfigPartWithoutValue(std::ostream& out, const std::string& part)
{
    traceLine(out, "parameter without value: " + escapeControlBytes(part));
}
