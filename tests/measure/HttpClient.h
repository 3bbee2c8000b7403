#ifndef TESTS_MEASURE_HTTPCLIENT_H
#define TESTS_MEASURE_HTTPCLIENT_H

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>

#include <string>

struct HttpResponse {
    unsigned status = 0;
    std::string contentType;
    std::string body;
};

// One kept-alive HTTP/1.1 connection to 127.0.0.1. Targets are sent exactly as given (no
// encoding). Throws boost::system::system_error when the connection fails.
class HttpClient {
public:
    explicit HttpClient(unsigned short port);

    HttpResponse get(const std::string& target);
    // A POST with the body (form-encoded content type).
    HttpResponse post(const std::string& target, const std::string& body);

private:
    HttpResponse exchange(bool post, const std::string& target, const std::string& body);

    boost::asio::io_context io_;
    boost::asio::ip::tcp::socket socket_;
    boost::beast::flat_buffer buffer_;
};

#endif
