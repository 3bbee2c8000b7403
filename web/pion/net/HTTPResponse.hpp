#pragma once

#include "pion/net/HTTPTypes.hpp"

#include <string>

namespace pion::net {

class HTTPRequest;

// Status line and headers of a response. It remembers what it needs of its request: whether
// it answers a HEAD request (no body is sent) and the request's HTTP version.
class HTTPResponse {
public:
    HTTPResponse();
    explicit HTTPResponse(const HTTPRequest& request);

    void setStatusCode(unsigned code);
    unsigned getStatusCode() const { return status_code_; }
    // Unless set explicitly, the message follows the status code ("OK", "Not Found", ...).
    void setStatusMessage(const std::string& message) { status_message_ = message; }
    const std::string& getStatusMessage() const { return status_message_; }

    // Default "text/html".
    void setContentType(const std::string& type) { changeHeader(HTTPTypes::HEADER_CONTENT_TYPE, type); }
    const std::string& getContentType() const { return getHeader(HTTPTypes::HEADER_CONTENT_TYPE); }

    void addHeader(const std::string& name, const std::string& value) { headers_.emplace(name, value); }
    // Replaces every value of the header by one.
    void changeHeader(const std::string& name, const std::string& value);
    void deleteHeader(const std::string& name) { headers_.erase(name); }
    const std::string& getHeader(const std::string& name) const;
    bool hasHeader(const std::string& name) const { return headers_.count(name) != 0; }
    const Headers& getHeaders() const { return headers_; }

    bool isHeadRequest() const { return head_request_; }
    unsigned getVersionMajor() const { return version_major_; }
    unsigned getVersionMinor() const { return version_minor_; }
    bool supportsChunks() const { return version_major_ > 1 || (version_major_ == 1 && version_minor_ >= 1); }
    // The minor version of a response to `request` (the major one is always 1): a 1.0 client
    // is answered in its own version, every other in 1.1.
    static unsigned versionMinorFor(const HTTPRequest& request);

    // Status line and headers, each line ended by CR LF, without the empty line at the end.
    std::string headText() const;

private:
    unsigned status_code_ = HTTPTypes::RESPONSE_CODE_OK;
    std::string status_message_ = HTTPTypes::RESPONSE_MESSAGE_OK;
    Headers headers_;
    bool head_request_ = false;
    unsigned version_major_ = 1;
    unsigned version_minor_ = 1;
};

} // namespace pion::net
