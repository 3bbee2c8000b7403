#pragma once

#include "pion/PionException.hpp"
#include "pion/net/HTTPRequest.hpp"
#include "pion/net/TCPServer.hpp"
#include "pion/net/WebService.hpp"

#include <boost/asio/ip/tcp.hpp>

#include <chrono>
#include <map>
#include <memory>
#include <shared_mutex>
#include <string>

namespace pion::net {

// An HTTP server with web services bound to resource paths. A request goes to the service
// bound to the longest path that is the request's resource or a leading part of it ending
// before a "/"; with none, the not-found page answers. An exception from a service is
// answered with the server-error page (unless the service had already begun its response),
// a request that cannot be parsed with the bad-request page.
class WebServer : public TCPServer {
public:
    class ServiceNotFoundException : public PionException {
    public:
        explicit ServiceNotFoundException(const std::string& resource)
            : PionException("No web service bound at resource: " + resource) {}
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
    // body, and for one write to the client; a client slower than that loses its connection.
    void setTimeouts(std::chrono::milliseconds header, std::chrono::milliseconds body,
                     std::chrono::milliseconds write);

    static std::string stripTrailingSlash(const std::string& resource);

protected:
    void handleConnection(TCPConnectionPtr& connection) override;
    void finishConnection(const TCPConnectionPtr& connection) override;
    void beforeStarting() override;
    void afterStopping() override;

private:
    struct RequestState;
    void readRequest(const TCPConnectionPtr& connection);
    void onHeader(const std::shared_ptr<RequestState>& state, const boost::system::error_code& ec);
    void readBody(const std::shared_ptr<RequestState>& state);
    void onBody(const std::shared_ptr<RequestState>& state, const boost::system::error_code& ec);
    void handleRequest(HTTPRequestPtr& request, TCPConnectionPtr& connection);
    void sendBadRequest(const TCPConnectionPtr& connection);
    void sendServerError(const HTTPRequestPtr& request, TCPConnectionPtr& connection, const std::string& message);
    std::shared_ptr<WebService> findService(const std::string& resource) const;
    void bind(const std::string& resource, std::shared_ptr<WebService> service);

    mutable std::shared_mutex services_mutex_;
    std::map<std::string, std::shared_ptr<WebService>> services_;
    std::atomic<long long> header_timeout_ms_{30000};
    std::atomic<long long> body_timeout_ms_{60000};
    std::atomic<long long> write_timeout_ms_{60000};
    PionLogger web_logger_{"pion.net.WebServer"};
};

}  // namespace pion::net
