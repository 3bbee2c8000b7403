#pragma once

#include "device/Device.h"

#include "measure/TracedWebService.h"
#include "pion/net/HTTPRequest.hpp"
#include "pion/net/TCPConnection.hpp"

// The web service through which a browser page reassigns the serial ports of the
// measurement services. Every request below its resource answers the same `config`
// document: the serial ports of the machine and the port of every services entry whose name
// begins with "device".
//
// A request body of name=value pairs (split at "&" and "=", nothing URL-decoded) changes the
// port `services/<name>/device` of such an entry, when `services/<name>/allow_device_change`
// is exactly "true" and `services/<name>/accept_devices` holds a regular expression: a value
// that matches it as a whole, on one line, becomes the port; any other value clears it. Of
// several parts for one entry the last one counts.
// Whenever the body is not empty, server.ini is saved and, once the reply is out, the whole
// server restarts so that the measurement services reopen with their new ports. A save that
// fails changes nothing and restarts nothing: it is traced, goes to the event log, and is
// answered with the server-error page.
//
// It keeps no state between requests; all it shows or changes lives in the shared server
// configuration, used under its lock, which a request holds only to read the entries and to
// apply and save its changes, never while it goes through its body.
class ConfigService : public TracedWebService {
public:
    ConfigService();
    ~ConfigService() override;

    void operator()(pion::net::HTTPRequestPtr& request, pion::net::TCPConnectionPtr& connection) override;

    void handleConfigRequest(pion::net::HTTPRequestPtr& request, pion::net::TCPConnectionPtr& connection);

private:
    // Built and destroyed with the service like that of every device-bound service; this
    // service never touches it.
    Device device;
};

ConfigService* pion_create_ConfigService();
void pion_destroy_ConfigService(ConfigService* service);
