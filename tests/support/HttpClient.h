#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>

#include <chrono>
#include <cstddef>
#include <map>
#include <optional>
#include <string>

class ServerProcess;

// One reply as it came off the connection.
struct HttpReply {
    // Header names compare without regard to case, as on the wire.
    struct CaselessLess {
        bool operator()(const std::string& a, const std::string& b) const;
    };

    unsigned status = 0;
    std::multimap<std::string, std::string, CaselessLess> headers;
    std::string body;
    // Whether the server keeps the connection open after this reply, and whether the body came
    // in chunks.
    bool keepAlive = false;
    bool chunked = false;

    // The first value of the header, or "" when there is none.
    std::string header(const std::string& name) const;
    std::size_t headerCount(const std::string& name) const { return headers.count(name); }
};

// One HTTP connection to 127.0.0.1, kept open across requests. Targets and header lines go out
// exactly as given (nothing is encoded), so a test can send what a careless or hostile client
// would. Throws boost::system::system_error when the connection or a read fails.
class HttpClient {
public:
    // From `from`, another loopback address, the client counts as another machine. Without
    // one the connection binds no port of its own first: a bound port may be the very port
    // a server is about to listen on, and a connection to it would then reach itself.
    explicit HttpClient(unsigned short port, const std::string& from = {});

    HttpReply get(const std::string& target);
    // A POST with the body, form-encoded unless another content type is given.
    HttpReply post(const std::string& target, const std::string& body,
                   const std::string& contentType = "application/x-www-form-urlencoded");
    // Any request; extraHeaders are whole header lines, each ending in CRLF. A body, a POST
    // and a PUT get their Content-Length.
    HttpReply request(const std::string& method, const std::string& target, const std::string& body = {},
                      const std::string& extraHeaders = {}, const std::string& version = "HTTP/1.1");

    // The wire level: bytes as given, and the next reply (of a HEAD request: without a body).
    void sendRaw(const std::string& bytes);
    // Ends the client's side of the stream (a half-close): it still reads what comes.
    void stopSending();
    // As sendRaw followed by stopSending, the bytes and the end of the stream in one segment,
    // so that the server finds them together.
    void sendThenStopSending(const std::string& bytes);
    // Closes the connection with a reset instead of the end of the stream.
    void reset();
    HttpReply read(bool headRequest = false);
    // Everything until the server closes the connection, bytes already read but not parsed first.
    std::string readToEnd();
    // True when the server has closed the connection, false when more data came.
    bool closedByServer();
    // Whether the server has sent something or closed the connection within `limit`: a safety
    // net for a test that waits for the server to act, where waiting forever would hang it.
    bool heardWithin(std::chrono::milliseconds limit);

private:
    boost::asio::io_context io_;
    boost::asio::ip::tcp::socket socket_;
    boost::beast::flat_buffer buffer_;
};

// One request on a connection of its own.
HttpReply httpExchange(unsigned short port, const std::string& method, const std::string& target,
                       const std::string& body = {}, const std::string& contentType = {});

// One HTTP/1.0 GET on a connection of its own, which the server closes after the reply;
// nothing when no connection could be made or no reply came.
std::optional<HttpReply> httpGet(unsigned short port, const std::string& target);

// Asks for target until the reply's body is expectedBody, the process has ended or timeout
// has passed; the last reply (or nothing).
std::optional<HttpReply> waitForBody(ServerProcess& server, unsigned short port, const std::string& target,
                                     const std::string& expectedBody,
                                     std::chrono::seconds timeout = std::chrono::seconds(60));
