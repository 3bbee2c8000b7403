#include "RunServer.h"

#include "ConfigLocation.h"
#include "ControlSignals.h"
#include "HostTrace.h"
#include "ListeningPort.h"
#include "OptionPath.h"
#include "SerialPorts.h"
#include "ServerControl.h"
#include "ServiceShell.h"
#include "ServiceStatus.h"

#include "movra/config/setting.h"
#include "movra/logging/event_front.h"
#include "pion/net/WebServer.hpp"
#include "pion/PionLogger.hpp"

#include <boost/asio/ip/address_v4.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <cstdlib>
#include <iostream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using movra::config::Setting;

const pion::PionLogger& webServerLog()
{
    static const pion::PionLogger log("PionWebServer");
    return log;
}

void listSerialPorts()
{
    forEachSerialPort(
        [](const std::string& name, const std::string& port) { traceSerialDevice(std::cout, name, port); });
}

// Replaces the configuration folder by basic/base_path. A failure leaves the folder as it was.
void takeBasePath(const boost::shared_ptr<movra::config::ConfigBackend>& config)
{
    try {
        const std::string folder = getConfigDirectory().string();
        traceConfigFolder(std::cout, folder);
        const std::string basePath = Setting(config, "basic/base_path").get(folder);
        traceConfigFolder(std::cout, basePath);
        getConfigDirectory() = boost::filesystem::path(basePath);
    } catch (...) {}
}

// An int setting, `fallback` when it is missing. A text that is not a whole decimal number
// (blanks included) ends the pass with a message that names the key and the text.
int readWholeNumber(const boost::shared_ptr<movra::config::ConfigBackend>& config, const std::string& key, int fallback)
{
    try {
        return Setting(config, key).get(fallback);
    } catch (const boost::bad_lexical_cast&) {
        throw std::runtime_error(key + " is not a whole decimal number: '" + config->getValue(key) + "'");
    }
}

const int lowestPort = 1;
const int highestPort = 65535;

// basic/port, 8080 when it is missing. A number that is no TCP port ends the pass with a
// message that names the key and the text: a port cut to 16 bits would serve where nobody
// looks.
int readPort(const boost::shared_ptr<movra::config::ConfigBackend>& config)
{
    const int port = readWholeNumber(config, "basic/port", 8080);
    if (port < lowestPort || port > highestPort)
        throw std::runtime_error("basic/port is not a port number from 1 to 65535: '" + config->getValue("basic/port") +
                                 "'");
    return port;
}

// basic/max_connections: how many connections may be open at once, so that clients cannot
// take every descriptor the server has.
std::size_t readMaxConnections(const boost::shared_ptr<movra::config::ConfigBackend>& config)
{
    const int connections = readWholeNumber(config, "basic/max_connections",
                                            static_cast<int>(pion::net::TCPServer::DEFAULT_MAX_CONNECTIONS));
    if (connections < 1)
        throw std::runtime_error("basic/max_connections must be 1 or more: '" + std::to_string(connections) + "'");
    return static_cast<std::size_t>(connections);
}

// Binds the service of one entry of the services section at "/" followed by the entry name
// and passes it its options.
void loadEntry(pion::net::WebServer& server, const boost::shared_ptr<movra::config::ConfigBackend>& config,
               const std::string& entry, const std::string& logfilePath)
{
    traceMarker(std::cerr, "#2");
    const std::string resource = "/" + entry;
    const std::string section = "services" + resource;
    const std::string service = Setting(config, section + "/service").get("");
    traceServiceBound(std::cerr, resource, service);
    server.loadService(resource, service);
    if (service == "MeasureService")
        server.setServiceOption(resource, "logfile_path", logfilePath);
    for (const std::string& key : config->listValues(section)) {
        std::string value = Setting(config, section + "/" + key).get("");
        if (key == "service")
            continue;
        if (key == "file" || key == "directory")
            value = completeOptionPath(value, getConfigDirectory());
        traceServiceParameter(std::cerr, key, value);
        server.setServiceOption(resource, key, value);
    }
}

// One pass: builds the web server from the configuration, serves until a quit or restart is
// requested and tears it down again. The server listens on the socket that `listening` keeps
// for the configured port, which stays bound when the server is gone. A failure ends the pass
// after the server is gone; its text is returned (empty after a pass that ended in order).
std::string runPass(ListeningPort& listening)
{
    try {
        movra::logging::logInfo(std::runtime_error("Ventaro III server started"));
        traceServerStarted(std::cerr);
        const boost::shared_ptr<movra::config::ConfigBackend> config = getServerConfig();
        traceConfigFileOpened(std::cerr);
        // The requests of the previous pass have ended by now; the lock keeps these reads
        // apart from the configuration service's changes however the workers were stopped.
        std::unique_lock<std::mutex> configHeld(serverConfigMutex());

        takeBasePath(config);
        const std::string logfilePath =
            Setting(config, "basic/logfile_path").get(getConfigDirectory().string() + "/logfiles");
        const int port = readPort(config);
        const std::size_t maxConnections = readMaxConnections(config);
        const std::string sslKeyFile = Setting(config, "basic/ssl_pem_file").get("");

        traceInitPort(std::cerr);
        const boost::asio::ip::tcp::endpoint endpoint(boost::asio::ip::address_v4::any(),
                                                      static_cast<unsigned short>(port));
        traceMarker(std::cerr, "A");
        addConsoleCtrlHandler(consoleCtrlHandler);
        traceMarker(std::cerr, "B");
        pion::PionLogger::setThreshold(pion::PionLogger::LOG_LEVEL_WARN);
        traceMarker(std::cerr, "C");

        pion::net::WebServer server(endpoint);
        server.setMaxConnections(maxConnections);
        traceMarker(std::cerr, "D");
        if (!sslKeyFile.empty())
            webServerLog().error("SSL support is not enabled");
        traceMarker(std::cerr, "#1");
        std::vector<std::string> entries = config->listSections("services");
        for (const std::string& entry : entries)
            loadEntry(server, config, entry, logfilePath);
        traceMarker(std::cerr, "#4");
        configHeld.unlock();
        server.setListeningSocket(listening.socketFor(static_cast<unsigned short>(port)));
        server.start();
        // Only now can the server serve: the port is bound and every service is loaded.
        reportServiceStatus(SERVICE_RUNNING);

        serverControl().waitForRequest();

        traceMarker(std::cerr, "END1");
        server.stop(false);
        server.join();
        traceMarker(std::cerr, "END2");
        entries.clear();
    } catch (const std::exception& e) {
        traceMarker(std::cerr, "END3");
        movra::logging::logError(e);
        webServerLog().fatal(e.what());
        return e.what();
    }
    return std::string();
}

} // namespace

int runServer(int, char**)
{
    std::string failure;
    ListeningPort listening;
    do {
        listSerialPorts();
        failure = runPass(listening);
    } while (serverControl().takeRestartRequest());
    traceMarker(std::cerr, "END4");
    traceMarker(std::cerr, "END5");
    movra::logging::logInfo(std::runtime_error("Ventaro III server ended"));
    if (failure.empty())
        return EXIT_SUCCESS;
    // A server that could not serve must not look like one that was stopped, and the log of
    // a service manager ends with the reason.
    traceEndedOnError(std::cerr, failure);
    return EXIT_FAILURE;
}
