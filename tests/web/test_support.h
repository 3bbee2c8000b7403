#pragma once

// A real server on a free loopback port and a small blocking HTTP client for the web tests.

#include "pion/net/WebServer.hpp"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace webtest {

namespace http = boost::beast::http;
using boost::asio::ip::tcp;
using Response = http::response<http::string_body>;

class Client {
public:
    // From `from`, another loopback address, the client counts as another machine.
    explicit Client(unsigned port, const std::string& from = "127.0.0.1") : socket_(io_) {
        socket_.open(tcp::v4());
        socket_.bind(tcp::endpoint(boost::asio::ip::make_address(from), 0));
        socket_.connect(tcp::endpoint(boost::asio::ip::address_v4::loopback(), static_cast<unsigned short>(port)));
    }

    void sendRaw(const std::string& bytes) { boost::asio::write(socket_, boost::asio::buffer(bytes)); }

    Response read(bool head_request = false) {
        http::response_parser<http::string_body> parser;
        parser.body_limit(64 * 1024 * 1024);
        parser.skip(head_request);
        http::read(socket_, buffer_, parser);
        return parser.release();
    }

    Response request(const std::string& method, const std::string& target, const std::string& body = {},
                     const std::string& extra_headers = {}, const std::string& version = "HTTP/1.1") {
        std::string text = method + " " + target + " " + version + "\r\nHost: localhost\r\n" + extra_headers;
        if (!body.empty() || method == "POST" || method == "PUT") {
            text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
        }
        sendRaw(text + "\r\n" + body);
        return read(method == "HEAD");
    }

    // Everything until the server closes the connection (buffered bytes first).
    std::string readToEnd() {
        std::string result(static_cast<const char*>(buffer_.data().data()), buffer_.size());
        buffer_.consume(buffer_.size());
        boost::system::error_code ec;
        char chunk[4096];
        for (;;) {
            const std::size_t n = socket_.read_some(boost::asio::buffer(chunk), ec);
            if (ec) break;
            result.append(chunk, n);
        }
        return result;
    }

    // True when the server has closed the connection, false when more data came.
    bool closedByServer() {
        if (buffer_.size() > 0) return false;
        boost::system::error_code ec;
        char byte;
        socket_.read_some(boost::asio::buffer(&byte, 1), ec);
        return static_cast<bool>(ec);
    }

private:
    boost::asio::io_context io_;
    tcp::socket socket_;
    boost::beast::flat_buffer buffer_;
};

class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "webtest-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path write(const std::string& name, const std::string& content) const {
        const auto file = path_ / name;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << content;
        return file;
    }

private:
    std::filesystem::path path_;
};

inline std::unique_ptr<pion::net::WebServer> makeServer() {
    return std::make_unique<pion::net::WebServer>(
        tcp::endpoint(boost::asio::ip::address_v4::loopback(), 0));
}

}  // namespace webtest
