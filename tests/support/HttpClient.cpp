/*
 * Speaks HTTP over one blocking Boost.Asio socket per HttpClient: requestText formats the request
 * by hand, sendRaw writes it, and read parses the reply with Beast into an HttpReply. buffer_
 * keeps bytes read past the end of a reply, so read, readToEnd, closedByServer and heardWithin
 * each look at it before the socket. The free functions use a fresh client per call, and
 * waitForBody repeats httpGet until the body matches.
 */
#include "HttpClient.h"

#include "ServerProcess.h"

#include <boost/asio/write.hpp>
#include <boost/beast/http.hpp>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <thread>

namespace http = boost::beast::http;
using boost::asio::ip::tcp;

namespace {

// Replies as large as a long recording's download.
constexpr std::uint64_t bodyLimit = 1ull << 30;

// Content-Length goes in when there is a body or the method is POST or PUT, so an empty POST says
// 0. A GET of /a with no body gives only the request line, Host and the blank line.
std::string requestText(const std::string& method, const std::string& target, const std::string& body,
                        const std::string& extraHeaders, const std::string& version)
{
    std::string text = method + " " + target + " " + version + "\r\nHost: 127.0.0.1\r\n" + extraHeaders;
    if (!body.empty() || method == "POST" || method == "PUT")
        text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    return text + "\r\n" + body;
}

std::string contentTypeLine(const std::string& contentType)
{
    return contentType.empty() ? std::string() : "Content-Type: " + contentType + "\r\n";
}

} // namespace

// Compares through tolower on unsigned char values, so 'Content-Type' and 'content-type' are equal
// keys of the multimap.
bool HttpReply::CaselessLess::operator()(const std::string& a, const std::string& b) const
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
        return std::tolower(x) < std::tolower(y);
    });
}

std::string HttpReply::header(const std::string& name) const
{
    const auto found = headers.find(name);
    return found == headers.end() ? std::string() : found->second;
}

// Binding with port 0 fixes only the source address, and the kernel picks the port. connect throws
// when nothing listens on the port.
HttpClient::HttpClient(unsigned short port, const std::string& from) : socket_(io_)
{
    socket_.open(tcp::v4());
    if (!from.empty())
        socket_.bind(tcp::endpoint(boost::asio::ip::make_address(from), 0));
    socket_.connect(tcp::endpoint(boost::asio::ip::address_v4::loopback(), port));
}

HttpReply HttpClient::get(const std::string& target)
{
    return request("GET", target);
}

HttpReply HttpClient::post(const std::string& target, const std::string& body, const std::string& contentType)
{
    return request("POST", target, body, contentTypeLine(contentType));
}

HttpReply HttpClient::request(const std::string& method, const std::string& target, const std::string& body,
                              const std::string& extraHeaders, const std::string& version)
{
    sendRaw(requestText(method, target, body, extraHeaders, version));
    return read(method == "HEAD");
}

void HttpClient::sendRaw(const std::string& bytes)
{
    boost::asio::write(socket_, boost::asio::buffer(bytes));
}

void HttpClient::stopSending()
{
    socket_.shutdown(tcp::socket::shutdown_send);
}

void HttpClient::sendThenStopSending(const std::string& bytes)
{
    // Corked, the bytes wait for the shutdown, which sends them with its FIN.
    const int on = 1;
    ::setsockopt(socket_.native_handle(), IPPROTO_TCP, TCP_CORK, &on, sizeof on);
    sendRaw(bytes);
    stopSending();
}

void HttpClient::reset()
{
    // Linger on with a timeout of 0 makes close drop unsent data and send RST instead of FIN.
    socket_.set_option(boost::asio::socket_base::linger(true, 0));
    socket_.close();
}

HttpReply HttpClient::read(bool headRequest)
{
    // body_limit raises the parser's cap to 1 GiB, and skip(true) makes a HEAD reply end after its
    // header even when it has a Content-Length. http::read may leave bytes of a later reply in
    // buffer_.
    http::response_parser<http::string_body> parser;
    parser.body_limit(bodyLimit);
    parser.skip(headRequest);
    http::read(socket_, buffer_, parser);
    const auto& response = parser.get();
    HttpReply reply;
    reply.status = response.result_int();
    for (const auto& field : response)
        reply.headers.emplace(std::string(field.name_string()), std::string(field.value()));
    reply.body = response.body();
    reply.keepAlive = response.keep_alive();
    reply.chunked = response.chunked();
    return reply;
}

std::string HttpClient::readToEnd()
{
    // Begins with what read left in buffer_, then reads until any error. End of stream also comes
    // as an error, so a close or a reset ends the loop without throwing.
    std::string result(static_cast<const char*>(buffer_.data().data()), buffer_.size());
    buffer_.consume(buffer_.size());
    boost::system::error_code error;
    char chunk[4096];
    for (;;) {
        const std::size_t n = socket_.read_some(boost::asio::buffer(chunk), error);
        if (error)
            break;
        result.append(chunk, n);
    }
    return result;
}

bool HttpClient::closedByServer()
{
    // Buffered bytes already mean more data. Otherwise one blocking read decides: an error counts
    // as closed and a byte as more data, and that byte is dropped.
    if (buffer_.size() > 0)
        return false;
    boost::system::error_code error;
    char byte;
    socket_.read_some(boost::asio::buffer(&byte, 1), error);
    return static_cast<bool>(error);
}

bool HttpClient::heardWithin(std::chrono::milliseconds limit)
{
    // poll flags end of stream as readable too, so a close by the server counts as heard.
    if (buffer_.size() > 0)
        return true;
    pollfd watched{socket_.native_handle(), POLLIN, 0};
    return ::poll(&watched, 1, static_cast<int>(limit.count())) > 0;
}

HttpReply httpExchange(unsigned short port, const std::string& method, const std::string& target,
                       const std::string& body, const std::string& contentType)
{
    return HttpClient(port).request(method, target, body, contentTypeLine(contentType));
}

std::optional<HttpReply> httpGet(unsigned short port, const std::string& target)
{
    // Any connect or read failure becomes nullopt, so a server that is not up yet can be polled.
    try {
        return HttpClient(port).request("GET", target, {}, {}, "HTTP/1.0");
    } catch (const boost::system::system_error&) {
        return std::nullopt;
    }
}

std::optional<HttpReply> waitForBody(ServerProcess& server, unsigned short port, const std::string& target,
                                     const std::string& expectedBody, std::chrono::seconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::optional<HttpReply> reply;
    for (;;) {
        reply = httpGet(port, target);
        // The request comes before the checks, so the last reply is returned even at the deadline.
        // A server that has ended stops the loop at once.
        if ((reply && reply->body == expectedBody) || !server.running() || std::chrono::steady_clock::now() >= deadline)
            return reply;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}
