#include "pion/net/WebServer.hpp"

#include "pion/PionPlugin.hpp"
#include "pion/net/ErrorPage.hpp"
#include "pion/net/HTTPParser.hpp"
#include "pion/net/HTTPResponseWriter.hpp"

#include <boost/asio/bind_executor.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>

#include <new>
#include <vector>

namespace pion::net {

namespace http = boost::beast::http;

struct WebServer::RequestState {
    TCPConnectionPtr connection;
    HTTPParser::Parser parser;
};

WebServer::~WebServer() {
    shutdown();
    std::unique_lock<std::shared_mutex> lock(services_mutex_);
    services_.clear();
}

std::string WebServer::stripTrailingSlash(const std::string& resource) {
    std::string result(resource);
    while (!result.empty() && result.back() == '/') result.pop_back();
    return result;
}

void WebServer::bind(const std::string& resource, std::shared_ptr<WebService> service) {
    const std::string clean = stripTrailingSlash(resource);
    service->setResource(clean);
    std::unique_lock<std::shared_mutex> lock(services_mutex_);
    services_[clean] = std::move(service);
}

void WebServer::addService(const std::string& resource, WebService* service) {
    bind(resource, std::shared_ptr<WebService>(service));
}

void WebServer::loadService(const std::string& resource, const std::string& service_name) {
    PionPlugin::CreateFunction create;
    PionPlugin::DestroyFunction destroy;
    if (!PionPlugin::findStaticEntryPoint(service_name, create, destroy)) {
        throw PionPlugin::PluginNotFoundException(service_name);
    }
    bind(resource, std::shared_ptr<WebService>(create(), destroy));
}

void WebServer::setServiceOption(const std::string& resource, const std::string& name, const std::string& value) {
    std::shared_ptr<WebService> service;
    {
        std::shared_lock<std::shared_mutex> lock(services_mutex_);
        const auto found = services_.find(stripTrailingSlash(resource));
        if (found == services_.end()) throw ServiceNotFoundException(resource);
        service = found->second;
    }
    service->setOption(name, value);
}

void WebServer::setTimeouts(std::chrono::milliseconds header, std::chrono::milliseconds body,
                            std::chrono::milliseconds write) {
    header_timeout_ms_ = header.count();
    body_timeout_ms_ = body.count();
    write_timeout_ms_ = write.count();
}

void WebServer::beforeStarting() {
    std::vector<std::shared_ptr<WebService>> services;
    {
        std::shared_lock<std::shared_mutex> lock(services_mutex_);
        for (const auto& entry : services_) services.push_back(entry.second);
    }
    for (const auto& service : services) service->start();
}

void WebServer::afterStopping() {
    std::vector<std::shared_ptr<WebService>> services;
    {
        std::shared_lock<std::shared_mutex> lock(services_mutex_);
        for (const auto& entry : services_) services.push_back(entry.second);
    }
    for (const auto& service : services) service->stop();
}

std::shared_ptr<WebService> WebServer::findService(const std::string& resource) const {
    std::string candidate = stripTrailingSlash(resource);
    std::shared_lock<std::shared_mutex> lock(services_mutex_);
    for (;;) {
        const auto found = services_.find(candidate);
        if (found != services_.end()) return found->second;
        if (candidate.empty()) return nullptr;
        candidate.erase(candidate.rfind('/') == std::string::npos ? 0 : candidate.rfind('/'));
    }
}

void WebServer::handleConnection(TCPConnectionPtr& connection) {
    connection->setWriteTimeout(std::chrono::milliseconds(write_timeout_ms_.load()));
    readRequest(connection);
}

void WebServer::finishConnection(const TCPConnectionPtr& connection) {
    if (connection->getKeepAlive() && connection->is_open() && isListening()) {
        readRequest(connection);
    } else {
        connection->close();
    }
}

void WebServer::readRequest(const TCPConnectionPtr& connection) {
    if (connection->isReading()) return;
    connection->setReading(true);
    auto state = std::make_shared<RequestState>();
    state->connection = connection;
    HTTPParser::configure(state->parser);
    connection->setResponseStarted(false);
    connection->armTimer(std::chrono::milliseconds(header_timeout_ms_.load()));
    http::async_read_header(connection->getSocket(), connection->getReadBuffer(), state->parser,
                            boost::asio::bind_executor(connection->getStrand(),
                                                       [this, state](const boost::system::error_code& ec, std::size_t) {
                                                           onHeader(state, ec);
                                                       }));
}

namespace {
// The client went away (or the server closed the connection): nothing to answer.
bool connectionLost(const boost::system::error_code& ec) {
    return ec == http::error::end_of_stream || ec == http::error::partial_message ||
           ec == boost::asio::error::eof || ec == boost::asio::error::operation_aborted ||
           ec == boost::asio::error::connection_reset || ec == boost::asio::error::bad_descriptor ||
           ec == boost::asio::error::broken_pipe || ec == boost::asio::error::not_connected;
}
}  // namespace

void WebServer::onHeader(const std::shared_ptr<RequestState>& state, const boost::system::error_code& ec) {
    const TCPConnectionPtr& connection = state->connection;
    connection->disarmTimer();
    if (ec) connection->setReading(false);
    if (ec || !connection->is_open()) {
        if (ec && !connectionLost(ec) && connection->is_open()) {
            sendBadRequest(connection);
        } else {
            connection->close();
        }
        return;
    }
    if (!isListening()) {
        connection->close();
        return;
    }
    const auto& message = state->parser.get();
    if (!state->parser.is_done() && message.version() >= 11 &&
        boost::beast::iequals(message[http::field::expect], "100-continue")) {
        static const std::string proceed = "HTTP/1.1 100 Continue\r\n\r\n";
        connection->asyncWrite({boost::asio::buffer(proceed)}, nullptr,
                               [this, state](const boost::system::error_code& write_ec, std::size_t) {
                                   if (write_ec) {
                                       state->connection->close();
                                   } else {
                                       readBody(state);
                                   }
                               });
        return;
    }
    readBody(state);
}

void WebServer::readBody(const std::shared_ptr<RequestState>& state) {
    if (state->parser.is_done()) {
        onBody(state, boost::system::error_code());
        return;
    }
    const TCPConnectionPtr& connection = state->connection;
    connection->armTimer(std::chrono::milliseconds(body_timeout_ms_.load()));
    http::async_read(connection->getSocket(), connection->getReadBuffer(), state->parser,
                     boost::asio::bind_executor(connection->getStrand(),
                                                [this, state](const boost::system::error_code& ec, std::size_t) {
                                                    onBody(state, ec);
                                                }));
}

void WebServer::onBody(const std::shared_ptr<RequestState>& state, const boost::system::error_code& ec) {
    TCPConnectionPtr connection = state->connection;
    connection->disarmTimer();
    connection->setReading(false);
    if (ec || !connection->is_open() || !isListening()) {
        if (ec && !connectionLost(ec) && connection->is_open()) {
            sendBadRequest(connection);
        } else {
            connection->close();
        }
        return;
    }
    HTTPRequestPtr request = HTTPParser::toRequest(state->parser.release());
    if (!request) {
        sendBadRequest(connection);
        return;
    }
    connection->setLifecycle(request->checkKeepAlive() ? TCPConnection::LIFECYCLE_KEEPALIVE
                                                       : TCPConnection::LIFECYCLE_CLOSE);
    handleRequest(request, connection);
}

void WebServer::handleRequest(HTTPRequestPtr& request, TCPConnectionPtr& connection) {
    const std::shared_ptr<WebService> service = findService(request->getResource());
    if (!service) {
        sendNotFoundPage(connection, *request);
        return;
    }
    try {
        (*service)(request, connection);
    } catch (const std::bad_alloc&) {
        sendServerError(request, connection, "Out of memory");
    } catch (const std::exception& e) {
        sendServerError(request, connection, e.what());
    } catch (...) {
        sendServerError(request, connection, "Unknown exception");
    }
}

void WebServer::sendServerError(const HTTPRequestPtr& request, TCPConnectionPtr& connection,
                                const std::string& message) {
    PION_LOG_ERROR(web_logger_, "HTTP request handler: " << message);
    // A response already under way would be corrupted by a second one on the same connection.
    if (connection->isResponseStarted()) return;
    createErrorPage(connection, *request, HTTPTypes::RESPONSE_CODE_SERVER_ERROR, "Internal Server Error",
                    "The server encountered an internal error: <strong>" + HTTPTypes::xml_encode(message) +
                        "</strong>")
        ->send();
}

void WebServer::sendBadRequest(const TCPConnectionPtr& connection) {
    connection->setLifecycle(TCPConnection::LIFECYCLE_CLOSE);
    HTTPRequest request;
    request.setKeepAlive(false);
    createErrorPage(connection, request, HTTPTypes::RESPONSE_CODE_BAD_REQUEST, "Bad Request",
                    "Your browser sent a request that this server could not understand.")
        ->send();
}

}  // namespace pion::net
