#pragma once

#include "pion/net/HTTPTypes.hpp"

#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <memory>
#include <string>

namespace pion::net {

// One parsed HTTP request. The resource is the path of the request target as received (not
// decoded); the query string is the raw text after the first "?". The content is the whole
// body, after chunked transfer coding has been removed.
class HTTPRequest {
public:
    HTTPRequest() = default;

    const std::string& getMethod() const { return method_; }
    const std::string& getResource() const { return resource_; }
    const std::string& getQueryString() const { return query_; }
    unsigned getVersionMajor() const { return version_major_; }
    unsigned getVersionMinor() const { return version_minor_; }

    // Looked up without regard to case; an empty text when the header is absent.
    const std::string& getHeader(const std::string& name) const;
    bool hasHeader(const std::string& name) const { return headers_.count(name) != 0; }
    const Headers& getHeaders() const { return headers_; }

    // The body, followed by a NUL that is not counted in the length.
    const char* getContent() const { return content_.c_str(); }
    std::size_t getContentLength() const { return content_.size(); }

    // True when the client asked to keep the connection open after the response.
    bool checkKeepAlive() const { return keep_alive_; }

    void setMethod(std::string method) { method_ = std::move(method); }
    void setResource(std::string resource) { resource_ = std::move(resource); }
    void setQueryString(std::string query) { query_ = std::move(query); }
    void setVersion(unsigned major, unsigned minor)
    {
        version_major_ = major;
        version_minor_ = minor;
    }
    void addHeader(const std::string& name, const std::string& value) { headers_.emplace(name, value); }
    void setContent(std::string content) { content_ = std::move(content); }
    void setKeepAlive(bool keep_alive) { keep_alive_ = keep_alive; }
    // Held as long as the request lives: the server's account of the memory its body takes.
    void setContentShare(std::shared_ptr<const void> share) { content_share_ = std::move(share); }

private:
    std::string method_ = "GET";
    std::string resource_ = "/";
    std::string query_;
    unsigned version_major_ = 1;
    unsigned version_minor_ = 1;
    Headers headers_;
    std::string content_;
    bool keep_alive_ = true;
    std::shared_ptr<const void> content_share_;
};

using HTTPRequestPtr = boost::shared_ptr<HTTPRequest>;

} // namespace pion::net
