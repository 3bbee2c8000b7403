#pragma once

#include "measure/MeasureService.h"
#include "tests/support/HttpClient.h"
#include "tests/support/ScratchDir.h"
#include "tools/emulator/DeviceModel.h"
#include "tools/emulator/Emulator.h"

#include "pion/net/WebServer.hpp"

#include <boost/filesystem/path.hpp>

#include <memory>
#include <string>

// A measurement service at "/dev" in an HTTP server of this process, on the emulated sample
// device (tools/emulator/devices/system.dev), with its log folder in a fresh temporary folder.
// The adapter address that the server reads is 02:42:ac:11:00:02.
class ServiceRig {
public:
    // `service` is bound at "/dev": a plain MeasureService, or a test's own kind of it.
    explicit ServiceRig(std::unique_ptr<MeasureService> service = std::make_unique<MeasureService>());
    ~ServiceRig();

    // Stops the emulator and restarts the service on a port that does not exist, so that the
    // device cannot be reached.
    void takeDeviceAway();

    HttpReply get(const std::string& resource) { return httpExchange(server->getPort(), "GET", "/dev/" + resource); }
    HttpReply post(const std::string& resource, const std::string& body, const std::string& contentType)
    {
        return httpExchange(server->getPort(), "POST", "/dev/" + resource, body, contentType);
    }

    ScratchDir folder;
    boost::filesystem::path root;
    boost::filesystem::path logs;
    kvel3emu::DeviceModel model;
    kvel3emu::Emulator emulator;
    std::unique_ptr<pion::net::WebServer> server;
};

// The host key the rig's adapter address makes: two zero bytes and the address.
extern const kvel3emu::Bytes rigHostKey;
