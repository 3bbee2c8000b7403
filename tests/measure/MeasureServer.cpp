#include "MeasureServer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <stdexcept>
#include <thread>

MeasureServer::MeasureServer(const std::vector<std::string>& emulatorArguments, const std::string& options)
    : emulator(emulatorArguments), port(freePort())
{
    sandbox.writeFile("appdata/ombrel/kvel3/server.ini", "[basic]\nport=" + std::to_string(port) +
                                                             "\nlogfile_path=" + (sandbox.root() / "logfiles").string() +
                                                             "\n[services/dev]\nservice=MeasureService\ndevice=" +
                                                             emulator.path() + "\ndirectory=www\n" + options);
    sandbox.writeFile("appdata/ombrel/kvel3/www/page.html", "static page");
    server = std::make_unique<ServerProcess>(ServerProcess::serverBinary(), std::vector<std::string>{"-c"},
                                             sandbox.environment(), sandbox.root());
    // Listening once a connection is accepted.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        try {
            HttpClient probe(port);
            return;
        } catch (const std::exception&) {
            if (!server->running() || std::chrono::steady_clock::now() >= deadline)
                throw std::runtime_error("the server did not come up:\n" + server->standardError());
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
}

MeasureServer::~MeasureServer()
{
    // A server that ends in any other way than in order (a crash, a sanitizer's report) fails
    // the test that ran it.
    server->signal(SIGINT);
    const int code = server->wait();
    if (code != 0) {
        const std::string err = server->standardError();
        ADD_FAILURE() << "the server ended with " << code << "; its last output:\n"
                      << err.substr(err.size() > 4000 ? err.size() - 4000 : 0);
    }
}

std::string systemDeviceFile()
{
    return KVEL3_SOURCE_DIR "/tests/emulator/devices/system.dev";
}
