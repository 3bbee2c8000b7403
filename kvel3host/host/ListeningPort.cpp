/*
 * Keeps one listening socket from pass to pass and hands out duplicates of it. listenAt makes a
 * reusable IPv4 socket that listens on every interface. socketFor replaces the kept socket only
 * when there is none yet or the port has changed. It does so only after the new socket is
 * listening.
 */
#include "ListeningPort.h"

#include <cerrno>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

[[noreturn]] void throwBindError(int error, unsigned short port)
{
    // The message carries the port, for example "Unable to bind to port 8080", and the category
    // adds the reason.
    throw std::system_error(error, std::generic_category(), "Unable to bind to port " + std::to_string(port));
}

// A socket bound to the port on all IPv4 interfaces and listening. The address may be taken
// again while connections of an earlier listener linger in TIME_WAIT.
int listenAt(unsigned short port)
{
    const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
        throwBindError(errno, port);
    const int on = 1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(port);
    if (::setsockopt(descriptor, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        ::bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(descriptor, SOMAXCONN) != 0) {
        // errno is saved before close, which may overwrite it.
        const int error = errno;
        ::close(descriptor);
        throwBindError(error, port);
    }
    return descriptor;
}

} // namespace

ListeningPort::~ListeningPort()
{
    if (socket_ >= 0)
        ::close(socket_);
}

int ListeningPort::socketFor(unsigned short port)
{
    if (socket_ < 0 || port_ != port) {
        // The new socket is made before the old one is closed. For example, on a change from 8080
        // to 8081, a failed bind on 8081 throws and 8080 keeps listening.
        const int fresh = listenAt(port);
        if (socket_ >= 0)
            ::close(socket_);
        socket_ = fresh;
        port_ = port;
    }
    // The server receives a duplicate, so closing it at the end of a pass leaves the kept socket
    // listening.
    const int duplicate = ::fcntl(socket_, F_DUPFD_CLOEXEC, 0);
    if (duplicate < 0)
        throwBindError(errno, port);
    return duplicate;
}
