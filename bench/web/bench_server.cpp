// Serves a folder with the static-file service on a free loopback port, prints the port and
// runs until SIGTERM or SIGINT.
//   bench_web_server FOLDER

#include "pion/net/WebServer.hpp"

#include <csignal>
#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: bench_web_server FOLDER\n";
        return 2;
    }
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr); // the workers inherit the mask

    pion::net::WebServer server(boost::asio::ip::tcp::endpoint(boost::asio::ip::address_v4::loopback(), 0));
    server.loadService("/", "FileService");
    server.setServiceOption("/", "directory", argv[1]);
    server.start();
    std::cout << server.getPort() << std::endl;

    int received = 0;
    sigwait(&signals, &received);
    server.stop();
    server.join();
    return 0;
}
