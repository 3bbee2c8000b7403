/*
 * Starts the server binary in a sandbox with a generated server.ini. The file binds one
 * measurement service to the emulator's device and serves one static page. The running process is
 * kept as a raw pointer into the ServerRun.
 */
#include "MeasureServer.h"

MeasureServer::MeasureServer(const std::vector<std::string>& emulatorArguments, const std::string& options,
                             const std::string& binary)
    : emulator(emulatorArguments), port(freePort())
{
    // The port is already chosen in the initializer list, so it can be written into [basic] here.
    sandbox.writeFile(
        "appdata/ombrel/kvel3/server.ini",
        "[basic]\nport=" + std::to_string(port) + "\nlogfile_path=" + (sandbox.root() / "logfiles").string() +
            "\n[services/dev]\nservice=MeasureService\ndevice=" + emulator.path() + "\ndirectory=www\n" + options);
    sandbox.writeFile("appdata/ombrel/kvel3/www/page.html", "static page");
    run = std::make_unique<ServerRun>(sandbox, port, binary);
    server = run->process.get();
}

std::string systemDeviceFile()
{
    return KVEL3_SOURCE_DIR "/tools/emulator/devices/system.dev";
}
