#ifndef TESTS_MEASURE_RECORDINGS_SERVICERIG_H
#define TESTS_MEASURE_RECORDINGS_SERVICERIG_H

#include "DeviceModel.h"
#include "Emulator.h"
#include "MeasureService.h"

#include "pion/net/WebServer.hpp"

#include <boost/filesystem/path.hpp>

#include <map>
#include <memory>
#include <string>

struct Reply {
    unsigned status = 0;
    std::map<std::string, std::string> headers;
    std::string body;

    std::string header(const std::string& name) const;
};

// One HTTP/1.1 request to 127.0.0.1 on its own connection; the target is sent as given.
Reply exchange(unsigned short port, const std::string& method, const std::string& target,
               const std::string& body = std::string(), const std::string& contentType = std::string());

// A measurement service at "/dev" in an HTTP server of this process, on the emulated sample
// device (tests/emulator/devices/system.dev), with its log folder in a fresh temporary folder.
// The adapter address that the server reads is 02:42:ac:11:00:02.
class ServiceRig {
public:
    ServiceRig();
    ~ServiceRig();

    Reply get(const std::string& resource) { return exchange(server->getPort(), "GET", "/dev/" + resource); }
    Reply post(const std::string& resource, const std::string& body, const std::string& contentType)
    {
        return exchange(server->getPort(), "POST", "/dev/" + resource, body, contentType);
    }

    boost::filesystem::path root;
    boost::filesystem::path logs;
    kvel3emu::DeviceModel model;
    kvel3emu::Emulator emulator;
    std::unique_ptr<pion::net::WebServer> server;
};

// The host key the rig's adapter address makes: two zero bytes and the address.
extern const kvel3emu::Bytes rigHostKey;

#endif
