#pragma once

#include "Sandbox.h"
#include "ServerProcess.h"

#include <memory>
#include <string>

// A server program in console mode on a sandbox, from the sandbox's server.ini. Construction
// returns once it accepts connections on `port`; the end stops it with Ctrl+C, and a server
// that then ends in any other way than in order (a crash, a sanitizer's report) fails the
// test that ran it.
class ServerRun {
public:
    ServerRun(const Sandbox& sandbox, unsigned short port, const std::string& binary = ServerProcess::serverBinary());
    ~ServerRun();
    ServerRun(const ServerRun&) = delete;
    ServerRun& operator=(const ServerRun&) = delete;

    // Waits until the server accepts connections again (after a restart, say).
    void waitUntilListening() const;

    unsigned short port;
    std::unique_ptr<ServerProcess> process;
};
