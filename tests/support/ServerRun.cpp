/*
 * Ties a ServerProcess to a test's scope. The constructor starts the binary with -c and the
 * sandbox's environment, and it returns only once a TCP connection to port succeeds. The
 * destructor stops the server with SIGINT and reports a nonzero exit as a test failure.
 */
#include "ServerRun.h"

#include "HttpClient.h"

#include <gtest/gtest.h>

#include <csignal>
#include <stdexcept>
#include <thread>

ServerRun::ServerRun(const Sandbox& sandbox, unsigned short port, const std::string& binary)
    : port(port),
      process(std::make_unique<ServerProcess>(binary, std::vector<std::string>{"-c"}, sandbox.environment(),
                                              sandbox.root()))
{
    waitUntilListening();
}

ServerRun::~ServerRun()
{
    process->signal(SIGINT);
    const int code = process->wait();
    if (code != 0) {
        const std::string err = process->standardError();
        // Only the last 4000 bytes of standard error are shown, so a long log does not flood the
        // test output.
        ADD_FAILURE() << "the server ended with " << code << "; its last output:\n"
                      << err.substr(err.size() > 4000 ? err.size() - 4000 : 0);
    }
}

void ServerRun::waitUntilListening() const
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        try {
            HttpClient probe(port);
            return;
        } catch (const std::exception&) {
            if (!process->running() || std::chrono::steady_clock::now() >= deadline)
                throw std::runtime_error("the server did not come up:\n" + process->standardError());
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
}
