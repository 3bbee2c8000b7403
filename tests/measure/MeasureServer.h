#pragma once

#include "tests/support/EmulatorProcess.h"
#include "tests/support/HttpClient.h"
#include "tests/support/Sandbox.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/ServerRun.h"

#include <memory>
#include <string>
#include <vector>

// The server binary on a machine of its own with one measurement service at "/dev", bound to
// the emulator program's terminal, and static files from www/ beside server.ini.
class MeasureServer {
public:
    // The emulator runs with these arguments (the sample device without any); options are
    // further lines of the service's section of server.ini. `binary` is the server program.
    explicit MeasureServer(const std::vector<std::string>& emulatorArguments = {}, const std::string& options = "",
                           const std::string& binary = ServerProcess::serverBinary());

    // A new kept-alive connection to the server.
    HttpClient client() const { return HttpClient(port); }

    Sandbox sandbox;
    EmulatorProcess emulator;
    unsigned short port;
    std::unique_ptr<ServerRun> run;
    ServerProcess* server;
};

// The device file with the system folder (thirteen items, a folder name with blanks among them) that the emulator can
// serve.
std::string systemDeviceFile();
