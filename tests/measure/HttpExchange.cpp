/*
 * A one-shot HTTP exchange for tests. Each call opens its own loopback connection and sends one
 * request with the given method and, when non-empty, a content type. Status, every header and the
 * body are copied into a Reply, whose header lookup gives an empty string for an absent name.
 */
#include "HttpExchange.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

namespace http = boost::beast::http;

std::string Reply::header(const std::string& name) const
{
    const auto found = headers.find(name);
    // std::map compares names case-sensitively, so "content-type" does not find "Content-Type".
    return found == headers.end() ? std::string() : found->second;
}

Reply exchange(unsigned short port, const std::string& method, const std::string& target, const std::string& body,
               const std::string& contentType)
{
    boost::asio::io_context io;
    boost::asio::ip::tcp::socket socket(io);
    socket.connect(boost::asio::ip::tcp::endpoint(boost::asio::ip::address_v4::loopback(), port));
    http::request<http::string_body> request(http::string_to_verb(method), target, 11);
    request.set(http::field::host, "127.0.0.1");
    if (!contentType.empty())
        request.set(http::field::content_type, contentType);
    request.body() = body;
    request.prepare_payload();
    http::write(socket, request);

    boost::beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    // The body limit is raised to 2^30 bytes so that large replies are read whole instead of
    // failing in the parser.
    parser.body_limit(1ull << 30);
    http::read(socket, buffer, parser);
    Reply reply;
    reply.status = parser.get().result_int();
    for (const auto& field : parser.get())
        reply.headers[std::string(field.name_string())] = std::string(field.value());
    reply.body = parser.get().body();
    return reply;
}

