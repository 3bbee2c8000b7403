/*
 * Builds an in-process HTTP server with a measurement service at /dev, wired to an emulator that
 * runs the sample device. Everything lives in a scratch folder, which also holds a fake sysfs tree
 * with one network adapter plus the service's log and www folders. The destructor stops the server
 * before the emulator. takeDeviceAway stops the emulator and restarts the service on a port path
 * that does not exist.
 */
#include "ServiceRig.h"

#include "tools/emulator/DeviceDescription.h"

#include <boost/filesystem/operations.hpp>

#include <cstdlib>

namespace fs = boost::filesystem;

const kvel3emu::Bytes rigHostKey = {0x00, 0x00, 0x02, 0x42, 0xac, 0x11, 0x00, 0x02};

namespace {

kvel3emu::DeviceDescription sampleDevice()
{
    return kvel3emu::loadDeviceFile(KVEL3_SOURCE_DIR "/tools/emulator/devices/system.dev");
}

} // namespace

ServiceRig::ServiceRig(std::unique_ptr<MeasureService> service)
    : root(folder.path()), logs(root / "logfiles"), model(sampleDevice())
{
    // One physical adapter for the adapter-address query.
    folder.write("sys/class/net/eth0/address", "02:42:ac:11:00:02\n");
    folder.write("sys/class/net/eth0/type", "1\n");
    fs::create_directories(root / "sys/devices/eth0");
    fs::create_symlink(root / "sys/devices/eth0", root / "sys/class/net/eth0/device");
    ::setenv("KVEL3_SYSFS_ROOT", (root / "sys").c_str(), 1);
    fs::create_directories(root / "www");

    model.attach(emulator);
    emulator.start();
    server = std::make_unique<pion::net::WebServer>(0);
    // release gives up the rig's ownership, so the rig never deletes the service itself.
    server->addService("/dev", service.release());
    server->setServiceOption("/dev", "device", emulator.slavePath());
    server->setServiceOption("/dev", "logfile_path", logs.string());
    server->setServiceOption("/dev", "directory", (root / "www").string());
    server->start();
}

ServiceRig::~ServiceRig()
{
    // The server stops first, so no request reaches the service while the emulator goes away.
    server->stop(true);
    server.reset();
    emulator.stop();
}

void ServiceRig::takeDeviceAway()
{
    emulator.stop();
    server->setServiceOption("/dev", "device", (root / "no-such-port").string());
    // The port option takes effect at the next start; a missing port never connects either.
    server->stop(true);
    server->start();
}
