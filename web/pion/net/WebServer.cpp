/*
 * Reads HTTP requests from each connection and hands them to the web services bound to resource
 * paths. Each read is an asynchronous Beast read whose handler runs on the connection's strand.
 * The path goes handleConnection, readRequest, onHeader (transfer coding check and 100-continue),
 * readBody (overall deadline plus stall timer), onBody (turns the parsed message into an
 * HTTPRequest), then handleRequest, which calls the service directly or through its serial queue.
 * finishConnection starts the next read on a kept-alive connection. The server-wide state is the
 * services_ map guarded by services_mutex_, the shared body budget and the atomic timeouts, which
 * are read anew for each connection or request.
 */
#include "pion/net/WebServer.hpp"

#include "pion/net/ErrorPage.hpp"
#include "pion/net/HTTPParser.hpp"
#include "pion/net/HTTPResponseWriter.hpp"
#include "pion/net/PipelinedRequests.hpp"
#include "pion/PionPlugin.hpp"

#include <boost/asio/bind_executor.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>

#include <algorithm>
#include <chrono>
#include <new>
#include <vector>

namespace pion::net {

namespace http = boost::beast::http;

// One request being read. The async handlers capture it by shared_ptr, so it lives until onBody
// has run. enable_shared_from_this lets armBodyTimer give its timer only a weak reference.
struct WebServer::RequestState : std::enable_shared_from_this<RequestState> {
    TCPConnectionPtr connection;
    HTTPParser::Parser parser;
    // When reading the body must have ended, however steadily it comes.
    std::chrono::steady_clock::time_point body_deadline;
    // That time came before the whole body: the read was cut.
    bool body_time_over = false;
};

// Teardown order: stop listening and join the handler threads, so no service runs while the
// services are destroyed below.
WebServer::~WebServer()
{
    stop();
    join();
    // Requests still waiting for their turn hold connections of the io_context that shutdown
    // destroys: they go first.
    for (const Binding& binding : bindings())
        binding.queue->clear();
    shutdown();
    std::unique_lock<std::shared_mutex> lock(services_mutex_);
    // Services are released last, under the lock. For a loaded plug-in, its destroy function runs
    // when the last reference goes.
    services_.clear();
}

// Removes every trailing slash, so "/a//" becomes "/a" and "/" becomes "", the key a root binding
// is stored under.
std::string WebServer::stripTrailingSlash(const std::string& resource)
{
    std::string result(resource);
    while (!result.empty() && result.back() == '/')
        result.pop_back();
    return result;
}

void WebServer::bind(const std::string& resource, std::shared_ptr<WebService> service)
{
    // The stripped path is both the map key and what the service reports. Binding a path again
    // replaces the earlier binding and gives it a fresh queue.
    const std::string clean = stripTrailingSlash(resource);
    service->setResource(clean);
    std::unique_lock<std::shared_mutex> lock(services_mutex_);
    services_[clean] = Binding{std::move(service), std::make_shared<SerialQueue>()};
}

void WebServer::addService(const std::string& resource, WebService* service)
{
    // The shared_ptr deletes the service with plain delete.
    bind(resource, std::shared_ptr<WebService>(service));
}

void WebServer::loadService(const std::string& resource, const std::string& service_name)
{
    PionPlugin::CreateFunction create;
    PionPlugin::DestroyFunction destroy;
    if (!PionPlugin::findStaticEntryPoint(service_name, create, destroy)) {
        throw PionPlugin::PluginNotFoundException(service_name);
    }
    // The plug-in's destroy function is the deleter, so the object is freed by the code that made
    // it.
    bind(resource, std::shared_ptr<WebService>(create(), destroy));
}

void WebServer::setServiceOption(const std::string& resource, const std::string& name, const std::string& value)
{
    std::shared_ptr<WebService> service;
    {
        std::shared_lock<std::shared_mutex> lock(services_mutex_);
        // Exact match on the stripped path, unlike the prefix search of findService.
        const auto found = services_.find(stripTrailingSlash(resource));
        if (found == services_.end())
            throw ServiceNotFoundException(resource);
        service = found->second.service;
    }
    service->setOption(name, value);
}

void WebServer::setTimeouts(std::chrono::milliseconds header, std::chrono::milliseconds body,
                            std::chrono::milliseconds write)
{
    // Kept as counts in atomics and read with load() when a timer is armed. A change applies to
    // later reads, not to timers already running.
    header_timeout_ms_ = header.count();
    body_timeout_ms_ = body.count();
    write_timeout_ms_ = write.count();
}

void WebServer::setBodyStallTimeout(std::chrono::milliseconds stall)
{
    body_stall_timeout_ms_ = stall.count();
}

std::vector<WebServer::Binding> WebServer::bindings() const
{
    // A snapshot copied under the shared lock, so callers can start, stop or clear services
    // without holding services_mutex_.
    std::vector<Binding> result;
    std::shared_lock<std::shared_mutex> lock(services_mutex_);
    for (const auto& entry : services_)
        result.push_back(entry.second);
    return result;
}

std::size_t WebServer::getWaitingRequests() const
{
    std::size_t waiting = 0;
    for (const Binding& binding : bindings())
        waiting += binding.queue->waiting();
    return waiting;
}

void WebServer::beforeStarting()
{
    for (const Binding& binding : bindings())
        binding.service->start();
}

void WebServer::afterStopping()
{
    for (const Binding& binding : bindings()) {
        // The connections are closed: waiting requests have nobody left to answer.
        binding.queue->clear();
        binding.service->stop();
    }
}

WebServer::Binding WebServer::findService(const std::string& resource) const
{
    // Longest match at "/" boundaries. For "/files/a/b.txt" it tries "/files/a/b.txt", "/files/a",
    // "/files", then "" (a root binding), and finally returns an empty Binding. "/filesX"
    // therefore never matches "/files".
    std::string candidate = stripTrailingSlash(resource);
    std::shared_lock<std::shared_mutex> lock(services_mutex_);
    for (;;) {
        const auto found = services_.find(candidate);
        if (found != services_.end())
            return found->second;
        if (candidate.empty())
            return Binding{};
        // Cuts at the last "/", or clears the whole string when there is none.
        candidate.erase(candidate.rfind('/') == std::string::npos ? 0 : candidate.rfind('/'));
    }
}

void WebServer::handleConnection(TCPConnectionPtr& connection)
{
    // Set once per connection, before its first request is read.
    connection->setWriteTimeout(std::chrono::milliseconds(write_timeout_ms_.load()));
    readRequest(connection);
}

void WebServer::finishConnection(const TCPConnectionPtr& connection)
{
    // The next request is read only when the last one kept the connection alive, the socket is
    // open and the server still listens.
    if (connection->getKeepAlive() && connection->is_open() && isListening()) {
        readRequest(connection);
    } else {
        connection->close();
    }
}

void WebServer::readRequest(const TCPConnectionPtr& connection)
{
    // Returns when a read is already under way, so two reads never run at once on the same socket.
    if (connection->isReading())
        return;
    connection->setReading(true);
    auto state = std::make_shared<RequestState>();
    state->connection = connection;
    HTTPParser::configure(state->parser);
    // The body takes its memory from the part of the budget that belongs to this client's address.
    state->parser.get().body().share = body_budget_.share(connection->getRemoteAddress());
    connection->setResponseStarted(false);
    connection->setAwaitingRequest(true);
    // The header timer also covers the idle time between requests on a kept-alive connection.
    connection->armTimer(std::chrono::milliseconds(header_timeout_ms_.load()));
    http::async_read_header(
        connection->getSocket(), connection->getReadBuffer(), state->parser,
        boost::asio::bind_executor(connection->getStrand(), [this, state](const boost::system::error_code& ec,
                                                                          std::size_t) { onHeader(state, ec); }));
}

namespace {
// The client went away (or the server closed the connection): nothing to answer.
bool connectionLost(const boost::system::error_code& ec)
{
    // Errors that mean the peer is gone or the read was cancelled. These are answered by closing,
    // not with a bad-request page.
    return ec == http::error::end_of_stream || ec == http::error::partial_message || ec == boost::asio::error::eof ||
           ec == boost::asio::error::operation_aborted || ec == boost::asio::error::connection_reset ||
           ec == boost::asio::error::bad_descriptor || ec == boost::asio::error::broken_pipe ||
           ec == boost::asio::error::not_connected;
}
} // namespace

void WebServer::onHeader(const std::shared_ptr<RequestState>& state, const boost::system::error_code& ec)
{
    const TCPConnectionPtr& connection = state->connection;
    connection->disarmTimer();
    connection->setAwaitingRequest(false);
    // On success the reading flag stays set while the body is read; onBody clears it.
    if (ec)
        connection->setReading(false);
    if (ec || !connection->is_open()) {
        if (ec && !connectionLost(ec) && connection->is_open()) {
            sendBadRequest(connection);
        } else {
            connection->close();
        }
        return;
    }
    // A head that arrives after the server stopped gets no answer.
    if (!isListening()) {
        connection->close();
        return;
    }
    const auto& message = state->parser.get();
    // A transfer coding other than chunked gets 501, and refuse closes the connection, since where
    // the body ends is unknown.
    if (!HTTPParser::onlyChunkedCoding(state->parser)) {
        refuse(connection, HTTPTypes::RESPONSE_CODE_NOT_IMPLEMENTED, "Not Implemented",
               "The transfer coding of the request is not supported.");
        return;
    }
    // "100 Continue" is written only when a body is still expected, the request is HTTP/1.1 or
    // later, and Expect matches case-insensitively. The body read starts only after that write
    // succeeds.
    if (!state->parser.is_done() && message.version() >= 11 &&
        boost::beast::iequals(message[http::field::expect], "100-continue")) {
        // Static, so the buffer outlives the asynchronous write.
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

void WebServer::readBody(const std::shared_ptr<RequestState>& state)
{
    // With no body to read (no Content-Length, or zero), the parser is already done and onBody
    // runs at once.
    if (state->parser.is_done()) {
        onBody(state, boost::system::error_code());
        return;
    }
    // The overall deadline is fixed here. Only the stall timer is rearmed as pieces arrive.
    state->body_deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(body_timeout_ms_.load());
    // Each piece that comes gives the body more time, up to its deadline: a body that stalls
    // is given up long before one that flows.
    RequestState* const raw_state = state.get(); // the callback lives in the state
    // A shared_ptr capture here would make the state own itself through its own parser and never
    // be freed.
    state->parser.get().body().arrived = [this, raw_state](std::size_t bytes) {
        raw_state->connection->bodyArrived(bytes);
        armBodyTimer(*raw_state);
    };
    armBodyTimer(*state);
    const TCPConnectionPtr& connection = state->connection;
    connection->startBody();
    http::async_read(
        connection->getSocket(), connection->getReadBuffer(), state->parser,
        boost::asio::bind_executor(connection->getStrand(), [this, state](const boost::system::error_code& ec,
                                                                          std::size_t) { onBody(state, ec); }));
}

// Arms whichever runs out first: the stall time or what is left before the deadline. With a 60000
// ms body time and a 10000 ms stall time, a piece at 20 s arms 10000. At 55 s only 5000 is left,
// so the deadline timer is armed with its callback.
void WebServer::armBodyTimer(RequestState& state)
{
    // Clamped at zero once the deadline has passed.
    const auto left = std::max(
        std::chrono::milliseconds(0),
        std::chrono::duration_cast<std::chrono::milliseconds>(state.body_deadline - std::chrono::steady_clock::now()));
    const std::chrono::milliseconds stall(body_stall_timeout_ms_.load());
    if (stall < left) {
        state.connection->armTimer(stall);
        return;
    }
    // The body's time runs out first: its client still hears why the request ends.
    state.connection->armTimer(left, [weak = state.weak_from_this()] {
        if (const std::shared_ptr<RequestState> cut = weak.lock()) {
            cut->body_time_over = true;
            // Cancelling makes the pending read finish with an error. onBody then sees
            // body_time_over and answers 408.
            cut->connection->cancel();
        }
    });
}

void WebServer::onBody(const std::shared_ptr<RequestState>& state, const boost::system::error_code& ec)
{
    // Copied rather than referenced, because handleRequest takes a non-const reference.
    TCPConnectionPtr connection = state->connection;
    connection->disarmTimer();
    connection->endBody();
    connection->setReading(false);
    if (ec || !connection->is_open() || !isListening()) {
        // Checked in order: the deadline (408, only while listening), then the budget (503), then
        // a parse error (400). Anything else just closes.
        if (state->body_time_over && connection->is_open() && isListening()) {
            refuseTimedOut(connection);
        } else if (state->parser.get().body().over_budget && connection->is_open()) {
            refuseBusy(connection);
        } else if (ec && !connectionLost(ec) && connection->is_open()) {
            sendBadRequest(connection);
        } else {
            connection->close();
        }
        return;
    }
    // Taken first: the request's text keeps the memory the share accounts for.
    BodyBudget::SharePtr share = std::move(state->parser.get().body().share);
    // toRequest may yield null, and that is answered as a bad request.
    HTTPRequestPtr request = HTTPParser::toRequest(state->parser.release());
    if (!request) {
        sendBadRequest(connection);
        return;
    }
    request->setContentShare(std::move(share));
    // The request's keep-alive decides whether finishConnection reads again or closes.
    connection->setLifecycle(request->checkKeepAlive() ? TCPConnection::LIFECYCLE_KEEPALIVE
                                                       : TCPConnection::LIFECYCLE_CLOSE);
    handleRequest(request, connection);
}

void WebServer::handleRequest(HTTPRequestPtr& request, TCPConnectionPtr& connection)
{
    // The copied Binding keeps the service and its queue alive for this request even if the path
    // is rebound meanwhile.
    const Binding binding = findService(request->getResource());
    if (!binding.service) {
        sendNotFoundPage(connection, *request);
        return;
    }
    // Requests that are not serialized run at once on the current thread.
    if (!binding.service->runsOneAtATime(*request)) {
        callService(*binding.service, request, connection);
        return;
    }
    // The first callback runs when the request's turn comes, with whether it had to wait. The
    // second only closes the connection, for a request that never gets its turn.
    binding.queue->run(
        connection->getStrand(),
        [this, service = binding.service, request, connection](bool waited) mutable {
            if (!isListening()) { // stopped meanwhile: the connection is closed
                connection->close();
                return;
            }
            // Only a request that waited may pass unanswered; one that found the queue idle is
            // always served.
            if (waited && passesUnanswered(*service, *request, *connection)) {
                connection->close();
                return;
            }
            callService(*service, request, connection);
        },
        [connection] { connection->close(); });
}

bool WebServer::passesUnanswered(const WebService& service, const HTTPRequest& request, TCPConnection& connection) const
{
    // The client has most likely given up while the request waited (a storm of them must not
    // hold the service for minutes); but one that only shut down its sending side looks the
    // same and still waits for the answer, so only a request that changes nothing may pass,
    // and only when no request that changes something follows it on its connection: passing
    // would close the connection with that one unread. Once the client has stopped sending,
    // everything it sent behind this request is in the read buffer.
    return service.onlyReads(request) && connection.clientStoppedSending() &&
           onlyReadsFollow(connection.getReadBuffer().data(), [this](const HTTPRequest& following) {
               // A following request that no service takes counts as read-only, since it would
               // only get the not-found page.
               const Binding binding = findService(following.getResource());
               return !binding.service || binding.service->onlyReads(following); // none: the not-found page
           });
}

// Any exception from the service becomes a 500 page. bad_alloc gets a fixed message, so the
// handler builds no message from the exception object.
void WebServer::callService(WebService& service, HTTPRequestPtr& request, TCPConnectionPtr& connection)
{
    try {
        service(request, connection);
    } catch (const std::bad_alloc&) {
        sendServerError(request, connection, "Out of memory");
    } catch (const std::exception& e) {
        sendServerError(request, connection, e.what());
    } catch (...) {
        sendServerError(request, connection, "Unknown exception");
    }
}

void WebServer::sendServerError(const HTTPRequestPtr& request, TCPConnectionPtr& connection, const std::string& message)
{
    PION_LOG_ERROR(web_logger_, "HTTP request handler: " << message);
    // A response already under way would be corrupted by a second one on the same connection.
    if (connection->isResponseStarted())
        return;
    // The message is XML-encoded because it goes into the HTML of the page.
    createErrorPage(connection, *request, HTTPTypes::RESPONSE_CODE_SERVER_ERROR, "Internal Server Error",
                    "The server encountered an internal error: <strong>" + HTTPTypes::xml_encode(message) + "</strong>")
        ->send();
}

void WebServer::sendBadRequest(const TCPConnectionPtr& connection)
{
    refuse(connection, HTTPTypes::RESPONSE_CODE_BAD_REQUEST, "Bad Request",
           "Your browser sent a request that this server could not understand.");
}

void WebServer::refuseBusy(const TCPConnectionPtr& connection)
{
    refuse(connection, HTTPTypes::RESPONSE_CODE_SERVICE_UNAVAILABLE, "Service Unavailable",
           "The server is receiving too many requests at the moment. Please try again later.");
}

void WebServer::refuseTimedOut(const TCPConnectionPtr& connection)
{
    refuse(connection, HTTPTypes::RESPONSE_CODE_REQUEST_TIMEOUT, "Request Timeout",
           "The server did not receive the whole request in time.");
}

void WebServer::refuse(const TCPConnectionPtr& connection, unsigned code, const std::string& heading,
                       const std::string& paragraph)
{
    // Marked to close, so finishConnection closes the connection after the page instead of reading
    // again.
    connection->setLifecycle(TCPConnection::LIFECYCLE_CLOSE);
    // A blank request with keep-alive off is enough for the error page, which then tells the
    // client the connection closes.
    HTTPRequest request;
    request.setKeepAlive(false);
    createErrorPage(connection, request, code, heading, paragraph)->send();
}

} // namespace pion::net
