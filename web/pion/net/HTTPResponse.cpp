/*
 * Sets a response's status and headers and renders them as head text. The request-based
 * constructor takes whether the method is HEAD, and an HTTP/1.x version, from the request.
 * headText escapes nothing but replaces line breaks.
 */
#include "pion/net/HTTPResponse.hpp"

#include "pion/net/HTTPRequest.hpp"

namespace pion::net {

HTTPResponse::HTTPResponse()
{
    setContentType(HTTPTypes::CONTENT_TYPE_HTML);
}

HTTPResponse::HTTPResponse(const HTTPRequest& request)
    : head_request_(request.getMethod() == HTTPTypes::REQUEST_METHOD_HEAD),
      version_major_(1),
      version_minor_(versionMinorFor(request))
{
    setContentType(HTTPTypes::CONTENT_TYPE_HTML);
}

unsigned HTTPResponse::versionMinorFor(const HTTPRequest& request)
{
    // A 1.0 request gets 1.0 back; a 0.9 or 2.0 request gets 1.1.
    return request.getVersionMajor() == 1 && request.getVersionMinor() <= 1 ? request.getVersionMinor() : 1;
}

void HTTPResponse::setStatusCode(unsigned code)
{
    status_code_ = code;
    // Kept in step with the code, since headText writes both on the status line.
    status_message_ = HTTPTypes::get_status_message(code);
}

void HTTPResponse::changeHeader(const std::string& name, const std::string& value)
{
    // Erasing first leaves a single header under the name.
    headers_.erase(name);
    headers_.emplace(name, value);
}

const std::string& HTTPResponse::getHeader(const std::string& name) const
{
    static const std::string empty;
    const auto found = headers_.find(name);
    return found == headers_.end() ? empty : found->second;
}

namespace {
// A line break inside a header would start a header (or a body) of the client's choosing.
void appendFieldText(std::string& text, const std::string& field)
{
    if (field.find_first_of("\r\n") == std::string::npos) {
        text += field;
        return;
    }
    // Each break becomes a blank, so a, CR, LF, b is written as a, two blanks, b, keeping the
    // length.
    for (const char c : field)
        text += (c == '\r' || c == '\n') ? ' ' : c;
}
} // namespace

std::string HTTPResponse::headText() const
{
    std::string text;
    text.reserve(256);
    text += "HTTP/";
    text += std::to_string(version_major_);
    text += '.';
    text += std::to_string(version_minor_);
    text += ' ';
    text += std::to_string(status_code_);
    text += ' ';
    appendFieldText(text, status_message_);
    text += "\r\n";
    for (const auto& header : headers_) {
        appendFieldText(text, header.first);
        text += ": ";
        appendFieldText(text, header.second);
        text += "\r\n";
    }
    // The text ends after the last header's CRLF; the blank line that ends the head is not added
    // here.
    return text;
}

} // namespace pion::net
