#include "ServiceRig.h"

#include "DeviceDescription.h"

#include <boost/filesystem/operations.hpp>

#include <fstream>
#include <stdexcept>

#include <cstdlib>

namespace fs = boost::filesystem;

const kvel3emu::Bytes rigHostKey = {0x00, 0x00, 0x02, 0x42, 0xac, 0x11, 0x00, 0x02};

namespace {

fs::path makeRoot()
{
    std::string pattern = (fs::temp_directory_path() / "kvel3-recordings-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    return pattern;
}

void writeFile(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path.string()) << text;
}

kvel3emu::DeviceDescription sampleDevice()
{
    return kvel3emu::loadDeviceFile(KVEL3_SOURCE_DIR "/tools/emulator/devices/system.dev");
}

}  // namespace

ServiceRig::ServiceRig() : root(makeRoot()), logs(root / "logfiles"), model(sampleDevice())
{
    // One physical adapter for the adapter-address query.
    writeFile(root / "sys/class/net/eth0/address", "02:42:ac:11:00:02\n");
    writeFile(root / "sys/class/net/eth0/type", "1\n");
    fs::create_directories(root / "sys/devices/eth0");
    fs::create_symlink(root / "sys/devices/eth0", root / "sys/class/net/eth0/device");
    ::setenv("KVEL3_SYSFS_ROOT", (root / "sys").c_str(), 1);
    fs::create_directories(root / "www");

    model.attach(emulator);
    emulator.start();
    server = std::make_unique<pion::net::WebServer>(0);
    server->addService("/dev", new MeasureService);
    server->setServiceOption("/dev", "device", emulator.slavePath());
    server->setServiceOption("/dev", "logfile_path", logs.string());
    server->setServiceOption("/dev", "directory", (root / "www").string());
    server->start();
}

ServiceRig::~ServiceRig()
{
    server->stop(true);
    server.reset();
    emulator.stop();
    boost::system::error_code ignored;
    fs::remove_all(root, ignored);
}

void ServiceRig::takeDeviceAway()
{
    emulator.stop();
    server->setServiceOption("/dev", "device", (root / "no-such-port").string());
    // The port option takes effect at the next start; a missing port never connects either.
    server->stop(true);
    server->start();
}
