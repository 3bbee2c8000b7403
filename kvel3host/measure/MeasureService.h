#pragma once

#include "device/Device.h"

#include "pion/net/HTTPRequest.hpp"
#include "pion/net/TCPConnection.hpp"
#include "pion/plugins/FileService.hpp"

#include <boost/filesystem/path.hpp>
#include <boost/thread/recursive_mutex.hpp>

#include <string>
#include <string_view>
#include <vector>

// The web service through which HTTP clients reach one measuring device. It answers a fixed
// set of XML resources below its path from the device's data-point tree and serves every
// other resource there as a static file.
//
// Parameters come from the raw query string, or from the body when the request has one,
// split at every "&" with empty parts kept and never URL-decoded; only the relative resource
// is decoded. Lock order: `serviceLock`, then the device lock, then the recorder's lock.
class MeasureService : public pion::plugins::FileService {
public:
    using Parts = std::vector<std::string>;

    // --- MeasureService.cpp: options, dispatch and the data-point resources ---

    MeasureService();
    ~MeasureService() override;

    void operator()(pion::net::HTTPRequestPtr& request, pion::net::TCPConnectionPtr& connection) override;
    // The resources that run under `serviceLock`: the web server queues them rather than let
    // them wait for the lock on its workers. Static files and recording downloads run at once.
    bool runsOneAtATime(const pion::net::HTTPRequest& request) const override;
    // The resources run one at a time that only read the device, the recorder or the
    // recordings: the data-point reads, the recordings listing, the configuration download, and
    // `logger.xml` without an action. Writes, logins, recorder actions and uploads change state;
    // the resources that are not run one at a time count as changing too.
    bool onlyReads(const pion::net::HTTPRequest& request) const override;
    // `device`, `allow_device_change`, `accept_devices`, `logfile_path`, and the static-file
    // options; any other name throws UnknownOptionException.
    void setOption(const std::string& name, const std::string& value) override;
    // Remembers the port in the device (opens nothing: the first request that needs the
    // device connects it).
    void start() override;
    // Disconnects the device, which also ends a running recording.
    void stop() override;

    // Handlers: each answers its request itself.
    void sendDevice(pion::net::HTTPRequestPtr& request, pion::net::TCPConnectionPtr& connection, Parts& parts);
    void sendStructure(pion::net::HTTPRequestPtr& request, pion::net::TCPConnectionPtr& connection, Parts& parts);
    void handleLookup(pion::net::HTTPRequestPtr& request, pion::net::TCPConnectionPtr& connection, Parts& parts);
    void handleUpdate(pion::net::HTTPRequestPtr& request, pion::net::TCPConnectionPtr& connection, Parts& parts);
    void handleWrite(pion::net::HTTPRequestPtr& request, pion::net::TCPConnectionPtr& connection, Parts& parts);

    // --- MeasureSecurity.cpp, MeasureRecorder.cpp, MeasureLogfiles.cpp ---

    void handleSecurity(pion::net::HTTPRequestPtr& request, pion::net::TCPConnectionPtr& connection, Parts& parts);
    void handleLogger(pion::net::HTTPRequestPtr& request, pion::net::TCPConnectionPtr& connection, Parts& parts);
    void sendLogfileList(pion::net::HTTPRequestPtr& request, pion::net::TCPConnectionPtr& connection, Parts& parts);
    // `name` is the text behind "logfiles/"; runs without the service lock.
    void sendLogfile(pion::net::HTTPRequestPtr& request, pion::net::TCPConnectionPtr& connection, Parts& parts,
                     const std::string& name);

    // --- MeasureConfiguration.cpp: the device configuration document ---

    void handleConfigUpload(pion::net::HTTPRequestPtr& request, pion::net::TCPConnectionPtr& connection, Parts& parts);
    void sendConfig(pion::net::HTTPRequestPtr& request, pion::net::TCPConnectionPtr& connection, Parts& parts);

    // --- MeasureStreams.cpp ---

    // Streams of the values of the items that the query names, a row whenever one is due: as
    // comma-separated text, or as a document in the style of a zdat log. No resource of the
    // service leads here.
    void sendCsv(pion::net::HTTPRequestPtr& request, pion::net::TCPConnectionPtr& connection);
    void sendZdat(pion::net::HTTPRequestPtr& request, pion::net::TCPConnectionPtr& connection);

private:
    // MeasureService.cpp

    // The request's parameter string: its body when it has one, else its raw query string.
    static std::string_view parametersOf(const pion::net::HTTPRequest& request);
    // Runs the handler for the relative resource; false when no entry of the table names it.
    bool dispatch(const std::string& relative, pion::net::HTTPRequestPtr& request,
                  pion::net::TCPConnectionPtr& connection, Parts& parts);

    Device device;
    // The parts of the request whose turn it is, for the requests that run one at a time: one
    // list whose memory serves request after request, so that a request naming hundreds of
    // thousands of parts takes no fresh memory in its turn and leaves none behind on a worker.
    Parts turnParts;
    std::string port;
    boost::filesystem::path logFolder;
    boost::recursive_mutex serviceLock;
};

MeasureService* pion_create_MeasureService();
void pion_destroy_MeasureService(MeasureService* service);
