/*
 * A test HTTP client that keeps one TCP connection to the loopback address for all its requests.
 * get and post both go through exchange, which writes one HTTP/1.1 request and reads one response.
 * The read buffer is a member, so bytes read past one reply stay for the next.
 */
#include "HttpClient.h"

#include <boost/beast/http.hpp>

namespace http = boost::beast::http;

HttpClient::HttpClient(unsigned short port) : socket_(io_)
{
    // Connecting in the constructor makes a server that is not listening fail here, before any
    // request.
    socket_.connect(boost::asio::ip::tcp::endpoint(boost::asio::ip::address_v4::loopback(), port));
}

HttpResponse HttpClient::get(const std::string& target)
{
    return exchange(false, target, std::string());
}

HttpResponse HttpClient::post(const std::string& target, const std::string& body)
{
    return exchange(true, target, body);
}

HttpResponse HttpClient::exchange(bool post, const std::string& target, const std::string& body)
{
    http::request<http::string_body> request(post ? http::verb::post : http::verb::get, target, 11);
    request.set(http::field::host, "127.0.0.1");
    request.keep_alive(true);
    if (post) {
        request.set(http::field::content_type, "application/x-www-form-urlencoded");
        request.body() = body;
    }
    // prepare_payload sets Content-Length from the body (zero for a GET), so the server can find
    // where each request ends on the shared connection.
    request.prepare_payload();
    http::write(socket_, request);

    http::response<http::string_body> response;
    http::read(socket_, buffer_, response);
    HttpResponse result;
    result.status = response.result_int();
    result.contentType = std::string(response[http::field::content_type]);
    result.body = response.body();
    return result;
}
