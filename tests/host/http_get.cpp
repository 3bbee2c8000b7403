/*
 * Talks plain HTTP/1.0 to a server on the loopback address. httpGet sends one GET and splits the
 * raw reply into a status and a body. waitForBody repeats httpGet until the expected body comes
 * back, the server process stops or a deadline passes.
 */
#include "http_get.h"

#include "server_process.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include <thread>

std::optional<HttpReply> httpGet(unsigned short port, const std::string& target)
{
    namespace asio = boost::asio;
    asio::io_context io;
    asio::ip::tcp::socket socket(io);
    boost::system::error_code error;
    socket.connect(asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), port), error);
    if (error)
        return std::nullopt;
    const std::string request = "GET " + target + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
    asio::write(socket, asio::buffer(request), error);
    if (error)
        return std::nullopt;
    std::string response;
    // The read lasts until the server closes the connection, and the reply is parsed from whatever
    // arrived by then.
    asio::read(socket, asio::dynamic_buffer(response), error);
    const std::size_t headEnd = response.find("\r\n\r\n");
    const std::size_t blank = response.find(' ');
    if (headEnd == std::string::npos || blank == std::string::npos)
        return std::nullopt;
    HttpReply reply;
    // The status is the number after the first blank, so "HTTP/1.0 404 Not Found" gives 404.
    reply.status = std::atoi(response.c_str() + blank + 1);
    reply.body = response.substr(headEnd + 4);
    return reply;
}

std::optional<HttpReply> waitForBody(ServerProcess& server, unsigned short port, const std::string& target,
                                     const std::string& expectedBody, std::chrono::seconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::optional<HttpReply> reply;
    for (;;) {
        reply = httpGet(port, target);
        // A refused connection is simply retried, which covers the time before the server starts
        // listening.
        if ((reply && reply->body == expectedBody) || !server.running() ||
            std::chrono::steady_clock::now() >= deadline)
            return reply;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}
