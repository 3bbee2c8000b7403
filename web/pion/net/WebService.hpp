#pragma once

#include "pion/net/HTTPRequest.hpp"
#include "pion/net/TCPConnection.hpp"
#include "pion/PionException.hpp"

#include <string>

namespace pion::net {

// A service bound to a resource path of a WebServer. The server calls it on a worker thread
// for every request whose resource is the path or lies below it; the call answers the request
// itself (usually through an HTTPResponseWriter) and may block. An exception that leaves the
// call is answered with the server-error page.
class WebService {
public:
    class UnknownOptionException : public PionException {
    public:
        explicit UnknownOptionException(const std::string& name)
            : PionException("Option not recognized by web service: " + name)
        {}
    };

    WebService() = default;
    virtual ~WebService() = default;
    WebService(const WebService&) = delete;
    WebService& operator=(const WebService&) = delete;

    virtual void operator()(HTTPRequestPtr& request, TCPConnectionPtr& tcp_conn) = 0;
    // True when the service answers this request only one at a time with its other such
    // requests (behind a lock of its own): the server then queues it until the one before has
    // returned, so that requests waiting for their turn do not hold worker threads that other
    // services, static files and the connections need. Called before operator(), on a worker.
    virtual bool runsOneAtATime(const HTTPRequest& request) const;
    // True when answering the request changes nothing, neither what the service reaches nor
    // the server: such a request that had to wait for its turn may pass unanswered once its
    // client shows that it has stopped sending (most likely gone, see WebServer). False unless
    // a service says so, so that every request of a service that does not is answered.
    virtual bool onlyReads(const HTTPRequest& request) const;
    // Rejects every option unless a service knows it.
    virtual void setOption(const std::string& name, const std::string& value);
    virtual void start() {}
    virtual void stop() {}

    void setResource(const std::string& resource) { resource_ = resource; }
    // The path the service is bound to, without a trailing "/".
    const std::string& getResource() const { return resource_; }

    // The part of `resource_requested` behind the service's path and the "/" after it,
    // URL-decoded; empty when the request names the service's path itself.
    std::string getRelativeResource(const std::string& resource_requested) const;

private:
    std::string resource_;
};

} // namespace pion::net
