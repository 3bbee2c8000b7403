#pragma once

// The server's listening socket on all IPv4 interfaces, kept from one pass of the run loop to
// the next. A restart thus never leaves the port without a listener: no other program can take
// it meanwhile, and clients that connect during the restart wait in the queue of the socket
// until the next pass accepts them. Only a change of the port lets the old one go.
class ListeningPort {
public:
    ListeningPort() = default;
    // Closes the socket: the port is free again.
    ~ListeningPort();
    ListeningPort(const ListeningPort&) = delete;
    ListeningPort& operator=(const ListeningPort&) = delete;

    // A duplicate of the socket listening at `port`, for the server of one pass to take over:
    // of the kept socket when it listens there, else of a new one that replaces it. Throws
    // std::system_error ("Unable to bind to port <port>: <reason>") when the port cannot be
    // bound or listened on; the kept socket then stays as it was.
    int socketFor(unsigned short port);

private:
    int socket_ = -1;
    unsigned short port_ = 0;
};
