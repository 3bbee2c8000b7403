#pragma once

#include "pion/net/BodyBudget.hpp"
#include "pion/net/HTTPRequest.hpp"
#include "pion/net/SerialQueue.hpp"
#include "pion/net/TCPServer.hpp"
#include "pion/net/WebService.hpp"
#include "pion/PionException.hpp"

#include <boost/asio/ip/tcp.hpp>

#include <chrono>
#include <map>
#include <memory>
#include <shared_mutex>
#include <string>
#include <vector>

namespace pion::net {

// An HTTP server with web services bound to resource paths. A request goes to the service
// bound to the longest path that is the request's resource or a leading part of it ending
// before a "/"; with none, the not-found page answers. An exception from a service is
// answered with the server-error page (unless the service had already begun its response),
// a request that cannot be parsed with the bad-request page, a request with a transfer coding
// other than chunked with the not-implemented page (and the connection is closed, since where
// its body ends is unknown). Request bodies in flight share a budget of memory, taken as their
// bytes come: a body that does not fit (in the budget, or in its client's part of it) is
// answered with the service-unavailable page and its connection closed.
// Requests that their service runs one at a time (WebService::runsOneAtATime) wait for their
// turn in a queue of that service, not on a worker thread. One whose turn comes after it had to
// wait behind another, that changes nothing (WebService::onlyReads), and whose client has ended
// its side of the stream or reset the connection meanwhile gives up its turn unserved: its
// client has most likely gone. A client that only shut down its sending side looks the same,
// so its read-only request gets no answer when it had to wait; a request that came to an idle
// queue, that changes something, or that has behind it on its connection a request that
// changes something or cannot be told (both are then served in order), is always served.
class WebServer : public TCPServer {
public:
    static constexpr std::size_t DEFAULT_BODY_MEMORY = 64 * 1024 * 1024;
    // A request body must have come whole within this time after its head, however steadily
    // it comes, since it holds its memory (and its connection) until then. One that has not is
    // answered "408 Request Timeout" and its connection closed.
    static constexpr std::chrono::seconds DEFAULT_BODY_TIME{60};

    class ServiceNotFoundException : public PionException {
    public:
        explicit ServiceNotFoundException(const std::string& resource)
            : PionException("No web service bound at resource: " + resource)
        {}
    };

    explicit WebServer(const boost::asio::ip::tcp::endpoint& endpoint) : TCPServer(endpoint) {}
    explicit WebServer(unsigned port = 0) : TCPServer(port) {}
    // Stops the server if it still listens, waits for running handlers and destroys every service.
    ~WebServer() override;

    // Binds a service; the server owns it from now on and deletes it.
    void addService(const std::string& resource, WebService* service);
    // Binds a new service made by the plug-in registered under `service_name`; throws
    // PionPlugin::PluginNotFoundException when there is none.
    void loadService(const std::string& resource, const std::string& service_name);
    // Throws ServiceNotFoundException when nothing is bound at `resource`, and whatever the
    // service's setOption throws.
    void setServiceOption(const std::string& resource, const std::string& name, const std::string& value);

    // Waiting for a request's head (also between requests on a kept-alive connection), for its
    // body (DEFAULT_BODY_TIME), and for one write to the client; a client slower than that loses
    // its connection, one whose body came too slowly after the refusal of its request.
    void setTimeouts(std::chrono::milliseconds header, std::chrono::milliseconds body, std::chrono::milliseconds write);
    // How long a body may go without a byte coming, within its whole time above.
    void setBodyStallTimeout(std::chrono::milliseconds stall);

    // The memory that request bodies may take together, from their first byte until the
    // handler has let the request go; a body takes its memory as its bytes come.
    void setBodyMemoryLimit(std::size_t bytes) { body_budget_.setLimit(bytes); }

    // Requests waiting in the queues of their services for their turn, now.
    std::size_t getWaitingRequests() const;

    static std::string stripTrailingSlash(const std::string& resource);

protected:
    void handleConnection(TCPConnectionPtr& connection) override;
    void finishConnection(const TCPConnectionPtr& connection) override;
    void beforeStarting() override;
    void afterStopping() override;

private:
    struct RequestState;
    struct Binding {
        std::shared_ptr<WebService> service;
        std::shared_ptr<SerialQueue> queue; // for its requests that run one at a time
    };
    void readRequest(const TCPConnectionPtr& connection);
    void onHeader(const std::shared_ptr<RequestState>& state, const boost::system::error_code& ec);
    void readBody(const std::shared_ptr<RequestState>& state);
    void armBodyTimer(RequestState& state);
    void onBody(const std::shared_ptr<RequestState>& state, const boost::system::error_code& ec);
    void handleRequest(HTTPRequestPtr& request, TCPConnectionPtr& connection);
    // Whether a request whose turn came after it waited passes without calling the service.
    bool passesUnanswered(const WebService& service, const HTTPRequest& request, TCPConnection& connection) const;
    void callService(WebService& service, HTTPRequestPtr& request, TCPConnectionPtr& connection);
    void sendBadRequest(const TCPConnectionPtr& connection);
    void refuseBusy(const TCPConnectionPtr& connection);
    void refuseTimedOut(const TCPConnectionPtr& connection);
    // The error page for a request that is not served, and the connection closes after it.
    void refuse(const TCPConnectionPtr& connection, unsigned code, const std::string& heading,
                const std::string& paragraph);
    void sendServerError(const HTTPRequestPtr& request, TCPConnectionPtr& connection, const std::string& message);
    Binding findService(const std::string& resource) const;
    std::vector<Binding> bindings() const;
    void bind(const std::string& resource, std::shared_ptr<WebService> service);

    mutable std::shared_mutex services_mutex_;
    std::map<std::string, Binding> services_;
    BodyBudget body_budget_{DEFAULT_BODY_MEMORY};
    std::atomic<long long> header_timeout_ms_{30000};
    std::atomic<long long> body_timeout_ms_{std::chrono::milliseconds(DEFAULT_BODY_TIME).count()};
    std::atomic<long long> write_timeout_ms_{60000};
    std::atomic<long long> body_stall_timeout_ms_{10000};
    PionLogger web_logger_{"pion.net.WebServer"};
};

} // namespace pion::net
