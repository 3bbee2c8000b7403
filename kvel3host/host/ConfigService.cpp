#include "ConfigService.h"

#include "ConfigLocation.h"
#include "documents/TimeText.h"
#include "HostTrace.h"
#include "measure/DocumentReply.h"
#include "measure/MeasureTrace.h"
#include "movra/xml/nodewriter.h"
#include "SerialPorts.h"
#include "ServerControl.h"

#include "movra/config/setting.h"
#include "movra/logging/event_front.h"
#include "movra/text/prefix.h"
#include "pion/net/HTTPTypes.hpp"

#include <boost/regex.hpp>

#include <algorithm>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using pion::net::HTTPRequestPtr;
using pion::net::TCPConnectionPtr;

namespace {

using ConfigPtr = boost::shared_ptr<movra::config::ConfigBackend>;

// Only services entries whose names begin with this are measurement entries with a port.
constexpr std::string_view deviceEntryPrefix = "device";

bool isDeviceEntry(std::string_view name)
{
    return movra::text::startsWith(name, deviceEntryPrefix);
}

void reportListingFailure(const std::exception& e)
{
    traceListingFailure(std::cout, e.what());
    movra::logging::logError(e);
}

// At most this many parts of a body are traced one by one; of the rest only those that change
// a port are, and a count of the others, so that a huge body cannot flood the trace.
const std::size_t tracedConfigParts = 64;

// A port must match the entry's pattern as a whole and lie on one line: server.ini holds one
// value a line, so a line break or NUL in a port would forge further keys or sections.
bool isAcceptedPort(std::string_view port, const boost::regex& pattern)
{
    static const std::string_view lineBreaks("\r\n\0", 3);
    return port.find_first_of(lineBreaks) == std::string_view::npos &&
           boost::regex_match(port.begin(), port.end(), pattern);
}

// One part of a body: a name=value pair when it holds exactly one "=".
struct BodyPart {
    explicit BodyPart(std::string_view text) : text(text)
    {
        const std::size_t equals = text.find('=');
        isPair = equals != std::string_view::npos && text.find('=', equals + 1) == std::string_view::npos;
        if (isPair) {
            name = text.substr(0, equals);
            value = text.substr(equals + 1);
        }
    }

    std::string_view text;
    bool isPair = false;
    std::string_view name;
    std::string_view value;
};

// A measurement entry whose port a request may change (allow_device_change is "true" and
// accept_devices holds a pattern), and what the body asks for it: only the last part that
// names an entry counts, since each part sets the port whatever the one before set.
struct ChangeableEntry {
    std::string pattern;
    boost::regex expression;
    std::optional<std::size_t> lastPart;
    std::string_view lastText;
    std::string_view port;
};

using ChangeableEntries = std::map<std::string, ChangeableEntry, std::less<>>;

// The entries whose port may change, as the configuration holds them. Only this service
// changes the configuration while the server serves, and only ports, so they still hold when
// the changes are applied. A pattern that does not compile allows no change.
ChangeableEntries changeableEntries()
{
    std::vector<std::pair<std::string, std::string>> patterns;
    {
        std::lock_guard<std::mutex> held(serverConfigMutex());
        const ConfigPtr config = getServerConfig();
        for (const std::string& name : config->listSections("services")) {
            const std::string section = "services/" + name;
            const std::string allowKey = section + "/allow_device_change";
            const std::string patternKey = section + "/accept_devices";
            // hasValue first: reading a missing key would create it.
            if (isDeviceEntry(name) && config->hasValue(allowKey) && config->getValue(allowKey) == "true" &&
                config->hasValue(patternKey))
                patterns.emplace_back(name, config->getValue(patternKey));
        }
    }
    ChangeableEntries entries;
    for (auto& [name, pattern] : patterns) {
        try {
            boost::regex expression(pattern, boost::regex::perl);
            entries.emplace(name, ChangeableEntry{std::move(pattern), std::move(expression), {}, {}, {}});
        } catch (const std::exception&) {}
    }
    return entries;
}

// The trace lines of one part: the part, the check of its port, its name and value.
void tracePart(const BodyPart& part, const ChangeableEntry* entry)
{
    traceConfigPart(std::cerr, part.text);
    if (!part.isPair) {
        traceConfigPartWithoutValue(std::cerr, part.text);
        return;
    }
    if (entry != nullptr)
        tracePortCheck(std::cerr, entry->pattern);
    traceConfigParameter(std::cerr, part.name, part.value);
}

// Goes through the parts of a body, tracing them, and notes for every changeable entry the
// last part that names it.
void takeParts(std::string_view body, ChangeableEntries& entries)
{
    traceConfigRequest(std::cerr);
    std::size_t parts = 0;
    for (std::size_t begin = 0; begin <= body.size(); ++parts) {
        const std::size_t end = std::min(body.find('&', begin), body.size());
        const BodyPart part(body.substr(begin, end - begin));
        begin = end + 1;
        const auto entry = part.isPair && isDeviceEntry(part.name) ? entries.find(part.name) : entries.end();
        if (entry != entries.end()) {
            entry->second.lastPart = parts;
            entry->second.lastText = part.text;
            entry->second.port = part.value;
        }
        if (parts < tracedConfigParts)
            tracePart(part, entry != entries.end() ? &entry->second : nullptr);
    }
    if (parts <= tracedConfigParts)
        return;
    traceConfigPartsLeftOut(std::cerr, parts - tracedConfigParts);
    for (const auto& [name, entry] : entries) {
        if (entry.lastPart && *entry.lastPart >= tracedConfigParts)
            tracePart(BodyPart(entry.lastText), &entry);
    }
}

// The port that a changeable entry gets: the value asked for when it matches the entry's
// pattern, else none. A check that fails (a pattern too costly for the value) leaves the
// entry as it is.
std::optional<std::string> newPort(const ChangeableEntry& entry)
{
    try {
        return isAcceptedPort(entry.port, entry.expression) ? std::string(entry.port) : std::string();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Sets the ports and saves server.ini, all or nothing: when the save fails, every port is set
// back and the failure is thrown on. The store is then what it was before, so it counts as
// unchanged again when it did before: the save at exit must not rewrite server.ini for
// changes that were never made.
void applyChanges(const ChangeableEntries& entries)
{
    std::vector<std::pair<std::string, std::string>> ports;
    for (const auto& [name, entry] : entries) {
        if (!entry.lastPart)
            continue;
        if (std::optional<std::string> port = newPort(entry))
            ports.emplace_back("services/" + name + "/device", std::move(*port));
    }
    std::lock_guard<std::mutex> held(serverConfigMutex());
    const ConfigPtr config = getServerConfig();
    const bool changedBefore = config->changed();
    std::vector<std::optional<std::string>> before;
    for (const auto& [key, port] : ports) {
        before.push_back(config->hasValue(key) ? std::optional<std::string>(config->getValue(key)) : std::nullopt);
        config->setValue(key, port);
    }
    try {
        config->flush();
    } catch (...) {
        for (std::size_t i = 0; i < ports.size(); ++i) {
            if (before[i])
                config->setValue(ports[i].first, *before[i]);
            else
                config->removeValue(ports[i].first);
        }
        if (!changedBefore)
            config->markUnchanged();
        throw;
    }
}

// Applies the name=value parts of a request body and saves server.ini. A save that fails
// changes nothing: it is traced, logged and answered with the server-error page.
void changeConfiguration(std::string_view body)
{
    ChangeableEntries entries = changeableEntries();
    takeParts(body, entries);
    try {
        applyChanges(entries);
    } catch (const std::exception& e) {
        const std::runtime_error failure(configNotSavedText(e.what()));
        traceConfigNotSaved(std::cerr, e.what());
        movra::logging::logError(failure);
        throw failure;
    }
}

void writeSerialPorts(movra::xml::NodeWriter& out)
{
    forEachSerialPort([&](const std::string& name, const std::string& port) {
        traceListedPort(std::cout, name, port);
        out.start("port").attribute("info", name).text(port).end();
    });
}

void writePortAssignments(movra::xml::NodeWriter& out)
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
    const std::string_view body(request->getContent(), request->getContentLength());
    const bool restart = !body.empty();
    if (restart)
        changeConfiguration(body);

    DocumentReply reply(true);
    movra::xml::NodeWriter out(reply.writer);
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
