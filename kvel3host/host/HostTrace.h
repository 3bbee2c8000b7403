#pragma once

#include "pion/net/HTTPRequest.hpp"

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

// The trace lines of the server's run and of the configuration service. Each function writes
// to the stream it is given, each line or block whole and flushed.

// A run of the server. A marker to follow the run:
// "************************ <tag> *********************** " (a blank before the end).
void traceMarker(std::ostream& out, const char* tag);
// The steps of a pass: "* KVEL3 Server started", "* Config file opened" and "* Init port".
void traceServerStarted(std::ostream& out);
void traceConfigFileOpened(std::ostream& out);
void traceInitPort(std::ostream& out);
// "Serial device <name> = <port>": a serial port of the machine, listed before every pass.
void traceSerialDevice(std::ostream& out, const std::string& name, const std::string& port);
// The configuration folder as a line of its own, before and after basic/base_path.
void traceConfigFolder(std::ostream& out, const std::string& folder);
// "*** Resource: '<resource>' service: '***<service>***'": a service being bound.
void traceServiceBound(std::ostream& out, const std::string& resource, const std::string& service);
// "    Parameter: '<key>' value: '<value>'": an option passed to the service just bound.
void traceServiceParameter(std::ostream& out, const std::string& key, const std::string& value);
// "kvel3host ended on an error: <reason>": the last line of a run that could not serve.
void traceEndedOnError(std::ostream& out, const std::string& reason);

// "**** EXCEPTION: <text>": listing the serial ports or the port assignments failed.
void traceListingFailure(std::ostream& out, const std::string& text);

// The configuration service.
// "*** <method>-REQUEST for <resource>" and, on a line of its own,
// "    QueryString:<query>".
void traceConfigServiceRequest(std::ostream& out, const pion::net::HTTPRequest& request);
// "**** PORT <name> <port>" for each serial port and "**** DEV <entry> <port>" for each
// measurement entry of the reply.
void traceListedPort(std::ostream& out, const std::string& name, const std::string& port);
void traceListedDevice(std::ostream& out, const std::string& entry, const std::string& port);
// A body of changes: "**** CONFIG REQUEST" before its parts, "    <part>" as each part comes,
// "CHECK: <pattern>" when a port is matched against an entry's pattern, then
// "parameter: [<name>]=<value>", or "parameter without value: <part>" for a part that is
// no name=value pair. Parts, names and values cut after TRACED_PARAMETER_BYTES and with
// control bytes escaped. "**** <count> further parts not traced" stands for the parts of a
// long body that are left out.
void traceConfigRequest(std::ostream& out);
void traceConfigPart(std::ostream& out, std::string_view part);
void tracePortCheck(std::ostream& out, const std::string& pattern);
void traceConfigParameter(std::ostream& out, std::string_view name, std::string_view value);
void traceConfigPartWithoutValue(std::ostream& out, std::string_view part);
void traceConfigPartsLeftOut(std::ostream& out, std::size_t count);

// A save of server.ini that failed, so that nothing was changed. The text for the event log
// and the reply, "The configuration was not saved, nothing was changed: <reason>", and the
// whole line "**** CONFIG NOT SAVED: <reason>".
std::string configNotSavedText(const std::string& reason);
void traceConfigNotSaved(std::ostream& out, const std::string& reason);

// "* Removed a temporary file of a broken-off save: <file>", at start.
void traceStaleTemporaryRemoved(std::ostream& out, const std::string& file);
