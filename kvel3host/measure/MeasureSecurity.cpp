/*
 * Answers the security request with a `security` element. Under the device lock it connects if
 * needed, applies a login or logout named by the parameters, reads item "9" afresh, and reports
 * the status, whether a recording runs, the local time and that item's value. A device that cannot
 * be reached gets only the `disconnected` state, and the parameters are not read.
 */
#include "MeasureService.h"

#include "device/DeviceKey.h"
#include "device/DeviceTrace.h"
#include "DocumentReply.h"
#include "documents/TimeText.h"
#include "MeasureTrace.h"
#include "movra/xml/nodewriter.h"

#include "movra/io/macaddress.h"

#include "pion/net/HTTPTypes.hpp"

#include <iostream>

using pion::net::HTTPRequestPtr;
using pion::net::TCPConnectionPtr;

namespace {

void writeStateAttributes(movra::xml::NodeWriter& out, const char* status, Logger& logger)
{
    out.attribute("status", status)
        .attribute("recording", logger.isActive() ? "true" : "false")
        .attribute("datetime", localDateTime());
}

} // namespace

void MeasureService::handleSecurity(HTTPRequestPtr& request, TCPConnectionPtr& connection, Parts& parts)
{
    using Lock = boost::recursive_mutex::scoped_lock;
    Lock locked(device.mutex);
    DocumentReply reply(true);
    movra::xml::NodeWriter out(reply.writer);
    out.start("security");

    if (!device.ensureConnected()) {
        writeStateAttributes(out, "disconnected", device.logger);
    } else {
        std::string action;
        std::string password;
        bool permanent = false;
        // Each part splits at its first '='. A part without one is a name with an empty value, and
        // a name given twice keeps its last value. `permanent=on` sets the flag; `permanent=` and
        // `permanent=empty` do not.
        for (const std::string& part : parts) {
            const std::string::size_type equals = part.find('=');
            const std::string name = part.substr(0, equals);
            const std::string value = equals == std::string::npos ? std::string() : part.substr(equals + 1);
            traceSecurityParameter(std::cerr, name, value);
            if (name == "password")
                password = value;
            else if (name == "action")
                action = value;
            else if (name == "permanent")
                permanent = !value.empty() && value != "empty";
        }

        if (action == "login") {
            const std::array<std::uint8_t, 8> key = passwordKey(password);
            device.login(key.data(), Device::passwordLogin);
            // The connection is dropped and opened again after the login, so the read below runs
            // on the new connection.
            device.disconnect();
            device.connect();
            if (permanent) {
                // The two leading bytes stay zero, and the adapter address is written after them.
                std::uint8_t hostKey[8] = {0, 0};
                movra::io::getMacAddress(hostKey + 2);
                // The host key is made of the adapter address, traced as the device traces it.
                traceAdapterAddress(std::cout);
                device.writeHostKey(hostKey);
            }
        } else if (action == "logout") {
            device.logout();
            device.disconnect();
            device.connect();
        }

        device.requestUpdate("9");
        device.handleUpdateRequests();
        writeStateAttributes(out, "connected", device.logger);
        device.writeValue(reply.writer, "9");
    }

    out.end();
    reply.send(request, connection, pion::net::HTTPTypes::CONTENT_TYPE_XML);
}
