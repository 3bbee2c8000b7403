#include "MeasureService.h"

#include "MeasureTrace.h"
#include "movra/xml/nodewriter.h"
#include "ParameterMap.h"
#include "ParameterParts.h"
#include "ValueReply.h"

#include "movra/logging/trace_line.h"
#include "movra/text/prefix.h"
#include "movra/xml/chars.h"

#include "pion/net/HTTPResponseWriter.hpp"
#include "pion/net/HTTPTypes.hpp"

#include <boost/filesystem/operations.hpp>

#include <iostream>
#include <stdexcept>
#include <utility>

using pion::net::HTTPRequestPtr;
using pion::net::TCPConnectionPtr;

namespace {

using Lock = boost::recursive_mutex::scoped_lock;

} // namespace

MeasureService::MeasureService() : device(), logFolder("/home/ulbo/logfiles")
{
    traceServiceCreated(std::cout, "MeasureService");
}

MeasureService::~MeasureService()
{
    traceServiceDestroyed(std::cout, "MeasureService");
}

void MeasureService::setOption(const std::string& name, const std::string& value)
{
    traceOptionStart(std::cout, name, value);
    if (name == "device") {
        port = value;
    } else if (name == "allow_device_change" || name == "accept_devices") {
        // Read by the configuration service from server.ini; nothing to keep here.
    } else if (name == "logfile_path") {
        logFolder = value;
        try {
            if (!boost::filesystem::exists(logFolder))
                boost::filesystem::create_directories(logFolder);
        } catch (const boost::filesystem::filesystem_error& e) {
            movra::logging::traceLine(std::cerr, e.what());
        }
    } else {
        FileService::setOption(name, value);
    }
    traceOptionEnd(std::cout);
}

void MeasureService::start()
{
    Lock service(serviceLock);
    Lock locked(device.mutex);
    traceServiceStart(std::cout);
    FileService::start();
    device.connect(port);
}

void MeasureService::stop()
{
    Lock service(serviceLock);
    Lock locked(device.mutex);
    // A recording ends here because the service stops, not because its device left it.
    device.logger.stop();
    device.disconnect();
    traceDeviceDisconnected(std::cout);
    FileService::stop();
    traceServiceStop(std::cout);
}

void MeasureService::operator()(HTTPRequestPtr& request, TCPConnectionPtr& connection)
{
    const std::string relative = getRelativeResource(request->getResource());
    const bool hasBody = request->getContentLength() != 0;

    // Read in place: a body of many megabytes is not copied within the service's turn.
    const std::string_view body =
        hasBody ? std::string_view(request->getContent(), request->getContentLength()) : std::string_view();
    traceMeasureRequest(std::cerr, *request, body);

    const std::string_view parameters = parametersOf(*request);
    if (!runsOneAtATime(*request)) {
        Parts parts = splitParameters(parameters);
        if (!dispatch(relative, request, connection, parts))
            FileService::operator()(request, connection);
        return;
    }
    Lock service(serviceLock);
    // Emptied again however the handler ends: no request's parameters stay behind in it.
    struct Emptied {
        Parts& parts;
        ~Emptied() { parts.clear(); }
    } emptied{turnParts};
    splitParameters(parameters, turnParts);
    dispatch(relative, request, connection, turnParts);
}

namespace {

using Handler = void (MeasureService::*)(HTTPRequestPtr&, TCPConnectionPtr&, MeasureService::Parts&);
// What answering a request of a resource does to the device, the recorder or the recordings.
enum class Effect {
    reads,
    changes,
    changesWithAction, // changes when its parameters name an action, any action
};
struct Route {
    const char* resource; // compared exactly, case included
    Handler handler;      // runs under serviceLock
    Effect effect;
};
const Route routes[] = {
    {"device.xml", &MeasureService::sendDevice, Effect::reads},
    {"structure.xml", &MeasureService::sendStructure, Effect::reads},
    {"lookup.xml", &MeasureService::handleLookup, Effect::reads},
    {"update.xml", &MeasureService::handleUpdate, Effect::reads},
    {"write.xml", &MeasureService::handleWrite, Effect::changes},
    {"security.xml", &MeasureService::handleSecurity, Effect::changes},
    {"logger.xml", &MeasureService::handleLogger, Effect::changesWithAction},
    {"logfiles.xml", &MeasureService::sendLogfileList, Effect::reads},
    {"config/upload.xml", &MeasureService::handleConfigUpload, Effect::changes},
};
const std::string logfilePrefix = "logfiles/";
const std::string configPrefix = "config/";

} // namespace

bool MeasureService::runsOneAtATime(const pion::net::HTTPRequest& request) const
{
    const std::string relative = getRelativeResource(request.getResource());
    for (const Route& route : routes) {
        if (relative == route.resource)
            return true;
    }
    return movra::text::startsWith(relative, configPrefix); // the configuration download
}

std::string_view MeasureService::parametersOf(const pion::net::HTTPRequest& request)
{
    if (request.getContentLength() != 0)
        return std::string_view(request.getContent(), request.getContentLength());
    return request.getQueryString();
}

bool MeasureService::onlyReads(const pion::net::HTTPRequest& request) const
{
    const std::string relative = getRelativeResource(request.getResource());
    for (const Route& route : routes) {
        if (relative != route.resource)
            continue;
        if (route.effect != Effect::changesWithAction)
            return route.effect == Effect::reads;
        Parts parts = splitParameters(parametersOf(request));
        const ParameterMap parameters = parseParameters(parts);
        const auto action = parameters.find("action");
        return action == parameters.end() || action->second.empty();
    }
    return movra::text::startsWith(relative, configPrefix); // the configuration download
}

bool MeasureService::dispatch(const std::string& relative, HTTPRequestPtr& request, TCPConnectionPtr& connection,
                              Parts& parts)
{
    for (const Route& route : routes) {
        if (relative == route.resource) {
            Lock service(serviceLock);
            (this->*route.handler)(request, connection, parts);
            return true;
        }
    }
    // Downloads of recordings take no lock of the service: they only read files.
    if (movra::text::startsWith(relative, logfilePrefix)) {
        sendLogfile(request, connection, parts, relative.substr(logfilePrefix.size()));
        return true;
    }
    // Every other name below "config/" downloads the device configuration.
    if (movra::text::startsWith(relative, configPrefix)) {
        Lock service(serviceLock);
        sendConfig(request, connection, parts);
        return true;
    }
    return false;
}

namespace {

void writeStatusElements(Device& device, ValueReply& reply)
{
    device.writeStatus(reply.writer);
    device.logger.writeStatus(reply.writer);
}

// The status elements, then, while the device is connected, the element `name` holding the
// value element of every item id (nothing for an id that names no item).
void writeValueReply(Device& device, ValueReply& reply, const char* name, const std::vector<std::string>& ids)
{
    writeStatusElements(device, reply);
    if (!device.isConnected())
        return;
    movra::xml::NodeWriter(reply.writer).start(name);
    device.writeValues(reply.writer, ids);
    movra::xml::NodeWriter(reply.writer).end();
}

} // namespace

// The status elements of every data-point reply are written after the device exchanges of
// the request, so that a device lost during them is reported as disconnected.

void MeasureService::sendDevice(HTTPRequestPtr& request, TCPConnectionPtr& connection, Parts&)
{
    Lock locked(device.mutex);
    const pion::net::HTTPResponseWriterPtr response = pion::net::HTTPResponseWriter::create(connection, *request);
    response->getResponse().setContentType(pion::net::HTTPTypes::CONTENT_TYPE_XML);
    response->send();
}

void MeasureService::sendStructure(HTTPRequestPtr& request, TCPConnectionPtr& connection, Parts&)
{
    Lock locked(device.mutex);
    ValueReply reply(request, connection);
    device.ensureConnected();
    if (device.isConnected()) {
        device.requestUpdateAll();
        device.handleUpdateRequests();
    }
    writeStatusElements(device, reply);
    if (device.isConnected()) {
        movra::xml::NodeWriter(reply.writer).start("structure");
        device.writeStructure(reply.writer, false);
        movra::xml::NodeWriter(reply.writer).end();
    }
    reply.send();
}

void MeasureService::handleLookup(HTTPRequestPtr& request, TCPConnectionPtr& connection, Parts& parts)
{
    Lock locked(device.mutex);
    ValueReply reply(request, connection);
    device.ensureConnected();
    traceLookupRequest(std::cerr, parts);
    if (device.isConnected()) {
        device.requestUpdatesByPath(parts);
        device.handleUpdateRequests();
    }
    writeStatusElements(device, reply);
    if (!device.isConnected()) {
        traceLookupNotConnected(std::cerr);
    } else {
        movra::xml::NodeWriter(reply.writer).start("lookup");
        for (const std::string& path : parts)
            device.writeLookup(reply.writer, path);
        movra::xml::NodeWriter(reply.writer).end();
    }
    reply.send();
}

void MeasureService::handleUpdate(HTTPRequestPtr& request, TCPConnectionPtr& connection, Parts& parts)
{
    ValueReply reply(request, connection);
    {
        Lock locked(device.mutex);
        device.ensureConnected();
        if (device.isConnected()) {
            device.requestUpdates(parts);
            device.handleUpdateRequests();
        }
        writeValueReply(device, reply, "update", parts);
    }
    reply.send();
}

void MeasureService::handleWrite(HTTPRequestPtr& request, TCPConnectionPtr& connection, Parts& parts)
{
    // Every part's item is read back and reported, whether or not a value was written for it.
    std::vector<std::string> ids;
    ids.reserve(parts.size());
    for (const std::string& part : parts)
        ids.push_back(part.substr(0, part.find('=')));

    ValueReply reply(request, connection);
    {
        Lock locked(device.mutex);
        device.ensureConnected();
        if (device.isConnected()) {
            std::vector<std::pair<std::string, std::string>> values;
            std::string refused; // what the first refused value's trace line says
            for (const std::string& part : parts) {
                std::vector<std::string> pieces = splitKeepingEmpty(part, '=');
                if (pieces.size() == 2 && movra::xml::holdsForbiddenControl(pieces[1])) {
                    // No document could carry such a value afterwards.
                    traceWriteRefused(std::cerr, pieces[0]);
                    if (refused.empty())
                        refused = writeRefusedText(pieces[0]);
                } else if (pieces.size() == 2) {
                    traceWrite(std::cerr, pieces[0], pieces[1]);
                    values.emplace_back(std::move(pieces[0]), std::move(pieces[1]));
                } else {
                    traceWriteWithoutValue(std::cerr, part);
                }
            }
            // All or nothing: a value with a control character, a value that does not convert
            // or that its item refuses throws before any is set, and a write the device did not
            // take throws after it; the request then gets the server-error page and no document.
            if (!refused.empty())
                throw std::runtime_error(refused);
            device.setValues(values);
            if (!device.handleWriteRequests())
                throw std::runtime_error(writeNotTakenText());
            for (const std::string& id : ids)
                device.requestUpdate(id);
            device.handleUpdateRequests();
        }
        writeValueReply(device, reply, "write", ids);
    }
    reply.send();
}

MeasureService* pion_create_MeasureService()
{
    return new MeasureService;
}

void pion_destroy_MeasureService(MeasureService* service)
{
    delete service;
}
