#include "ConfigService.h"

#include "ConfigLocation.h"
#include "DocumentReply.h"
#include "EventLogFront.h"
#include "HostTrace.h"
#include "MeasureTrace.h"
#include "NodeWriter.h"
#include "ParameterParts.h"
#include "ServerControl.h"
#include "TimeText.h"

#include "movra/config/registry_key.h"
#include "movra/config/setting.h"
#include "pion/net/HTTPTypes.hpp"

#include <boost/regex.hpp>

#include <iostream>
#include <mutex>
#include <string>
#include <vector>

using pion::net::HTTPRequestPtr;
using pion::net::TCPConnectionPtr;

namespace {

using ConfigPtr = boost::shared_ptr<movra::config::ConfigBackend>;

// Only services entries whose names begin with this are measurement entries with a port.
const std::string deviceEntryPrefix = "device";

bool isDeviceEntry(const std::string& name)
{
    return name.compare(0, deviceEntryPrefix.size(), deviceEntryPrefix) == 0;
}

void reportListingFailure(const std::exception& e)
{
    traceListingFailure(std::cout, e.what());
    logError(e);
}

// A port must match the entry's pattern as a whole and lie on one line: server.ini holds one
// value a line, so a line break or NUL in a port would forge further keys or sections.
bool isAcceptedPort(const std::string& port, const boost::regex& pattern)
{
    static const std::string lineBreaks("\r\n\0", 3);
    return port.find_first_of(lineBreaks) == std::string::npos &&
           boost::regex_match(port, pattern, boost::match_default | boost::match_not_dot_newline);
}

// Sets the port of the entry `name` when the entry allows a change: an accepted value becomes
// the port, any other clears it. Entries that do not allow it are left alone.
void changePort(const ConfigPtr& config, const std::string& name, const std::string& port)
{
    const std::string section = "services/" + name;
    const std::string allowKey = section + "/allow_device_change";
    const std::string patternKey = section + "/accept_devices";
    // hasValue first: reading a missing key would create it.
    if (!config->hasValue(allowKey) || config->getValue(allowKey) != "true" || !config->hasValue(patternKey))
        return;
    const std::string pattern = config->getValue(patternKey);
    const boost::regex expression(pattern, boost::regex::perl);
    tracePortCheck(std::cerr, pattern);
    config->setValue(section + "/device", isAcceptedPort(port, expression) ? port : std::string());
}

// Applies the name=value parts of a request body and saves server.ini.
void applyChanges(const std::string& body)
{
    const std::vector<std::string> parts = splitKeepingEmpty(body, '&');
    traceConfigRequest(std::cerr);
    std::lock_guard<std::mutex> held(serverConfigMutex());
    const ConfigPtr config = getServerConfig();
    for (const std::string& part : parts) {
        traceConfigPart(std::cerr, part);
        const std::vector<std::string> pieces = splitKeepingEmpty(part, '=');
        if (pieces.size() != 2) {
            traceConfigPartWithoutValue(std::cerr, part);
            continue;
        }
        const std::string& name = pieces[0];
        const std::string& value = pieces[1];
        if (isDeviceEntry(name)) {
            // A bad pattern or a failing key ends only this part's change.
            try {
                changePort(config, name, value);
            } catch (...) {}
        }
        traceConfigParameter(std::cerr, name, value);
    }
    config->flush();
}

void writeSerialPorts(NodeWriter& out)
{
    try {
        const movra::config::RegistryKey key(serialPortKeyPath, true);
        for (const std::string& name : key.valueNames()) {
            const std::string port = key.getValue(name);
            traceListedPort(std::cout, name, port);
            out.start("port").attribute("info", name).text(port).end();
        }
    } catch (const std::exception& e) {
        reportListingFailure(e);
    }
}

void writePortAssignments(NodeWriter& out)
{
    try {
        std::lock_guard<std::mutex> held(serverConfigMutex());
        const ConfigPtr config = getServerConfig();
        for (const std::string& entry : config->listSections("services")) {
            if (!isDeviceEntry(entry))
                continue;
            const std::string port = movra::config::Setting(config, "services/" + entry + "/device").get("");
            traceListedDevice(std::cout, entry, port);
            out.start("device").attribute("name", entry).text(port).end();
        }
    } catch (const std::exception& e) {
        reportListingFailure(e);
    }
}

} // namespace

ConfigService::ConfigService()
{
    traceServiceCreated(std::cout, "ConfigService");
}

ConfigService::~ConfigService()
{
    traceServiceDestroyed(std::cout, "ConfigService");
}

void ConfigService::operator()(HTTPRequestPtr& request, TCPConnectionPtr& connection)
{
    // Every path and method below the resource gets the same answer; the query string is
    // only traced.
    traceConfigServiceRequest(std::cout, *request);
    handleConfigRequest(request, connection);
}

void ConfigService::handleConfigRequest(HTTPRequestPtr& request, TCPConnectionPtr& connection)
{
    const std::string body(request->getContent(), request->getContentLength());
    const bool restart = !body.empty();
    if (restart)
        applyChanges(body);

    DocumentReply reply(true);
    NodeWriter out(reply.writer);
    out.start("config").attribute("datetime", localDateTime());
    writeSerialPorts(out);
    writePortAssignments(out);
    out.end();
    // The restart stops the server, which would cut off a reply still on its way.
    reply.send(request, connection, pion::net::HTTPTypes::CONTENT_TYPE_XML, {},
               restart ? std::function<void()>(requestRestart) : nullptr);
}

ConfigService* pion_create_ConfigService()
{
    return new ConfigService;
}

void pion_destroy_ConfigService(ConfigService* service)
{
    delete service;
}
