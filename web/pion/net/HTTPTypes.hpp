#pragma once

#include <ctime>
#include <map>
#include <string>

namespace pion::net {

// Header names compare without regard to case.
struct CaseInsensitiveLess {
    bool operator()(const std::string& a, const std::string& b) const;
};
using Headers = std::multimap<std::string, std::string, CaseInsensitiveLess>;

// Status codes, common names and the text helpers of the HTTP layer.
struct HTTPTypes {
    static constexpr unsigned RESPONSE_CODE_OK = 200;
    static constexpr unsigned RESPONSE_CODE_CREATED = 201;
    static constexpr unsigned RESPONSE_CODE_NO_CONTENT = 204;
    static constexpr unsigned RESPONSE_CODE_NOT_MODIFIED = 304;
    static constexpr unsigned RESPONSE_CODE_BAD_REQUEST = 400;
    static constexpr unsigned RESPONSE_CODE_FORBIDDEN = 403;
    static constexpr unsigned RESPONSE_CODE_NOT_FOUND = 404;
    static constexpr unsigned RESPONSE_CODE_METHOD_NOT_ALLOWED = 405;
    static constexpr unsigned RESPONSE_CODE_REQUEST_TIMEOUT = 408;
    static constexpr unsigned RESPONSE_CODE_SERVER_ERROR = 500;
    static constexpr unsigned RESPONSE_CODE_NOT_IMPLEMENTED = 501;
    static constexpr unsigned RESPONSE_CODE_SERVICE_UNAVAILABLE = 503;

    inline static const std::string RESPONSE_MESSAGE_OK = "OK";
    inline static const std::string RESPONSE_MESSAGE_CREATED = "Created";
    inline static const std::string RESPONSE_MESSAGE_NO_CONTENT = "No Content";
    inline static const std::string RESPONSE_MESSAGE_NOT_MODIFIED = "Not Modified";
    inline static const std::string RESPONSE_MESSAGE_BAD_REQUEST = "Bad Request";
    inline static const std::string RESPONSE_MESSAGE_FORBIDDEN = "Forbidden";
    inline static const std::string RESPONSE_MESSAGE_NOT_FOUND = "Not Found";
    inline static const std::string RESPONSE_MESSAGE_METHOD_NOT_ALLOWED = "Method Not Allowed";
    inline static const std::string RESPONSE_MESSAGE_REQUEST_TIMEOUT = "Request Timeout";
    inline static const std::string RESPONSE_MESSAGE_SERVER_ERROR = "Server Error";
    inline static const std::string RESPONSE_MESSAGE_NOT_IMPLEMENTED = "Not Implemented";
    inline static const std::string RESPONSE_MESSAGE_SERVICE_UNAVAILABLE = "Service Unavailable";

    inline static const std::string REQUEST_METHOD_HEAD = "HEAD";
    inline static const std::string REQUEST_METHOD_GET = "GET";
    inline static const std::string REQUEST_METHOD_PUT = "PUT";
    inline static const std::string REQUEST_METHOD_POST = "POST";
    inline static const std::string REQUEST_METHOD_DELETE = "DELETE";

    inline static const std::string HEADER_CONTENT_TYPE = "Content-Type";
    inline static const std::string HEADER_CONTENT_LENGTH = "Content-Length";
    inline static const std::string HEADER_LAST_MODIFIED = "Last-Modified";
    inline static const std::string HEADER_IF_MODIFIED_SINCE = "If-Modified-Since";
    inline static const std::string HEADER_ALLOW = "Allow";

    inline static const std::string CONTENT_TYPE_HTML = "text/html";
    inline static const std::string CONTENT_TYPE_TEXT = "text/plain";
    inline static const std::string CONTENT_TYPE_XML = "text/xml";

    // "%" and two hexadecimal digits give one byte, "+" gives a blank; anything else,
    // a "%" without two hexadecimal digits included, is kept as it is.
    static std::string url_decode(const std::string& text);

    // Escapes the characters that are markup in HTML and XML (&, <, >, ", ').
    static std::string xml_encode(const std::string& text);

    // The HTTP date form: "Sun, 06 Nov 1994 08:49:37 GMT".
    static std::string get_date_string(std::time_t when);
    // Reads the HTTP date form back; false when the text is not in that form.
    static bool parse_date_string(const std::string& text, std::time_t& when);

    // The standard reason phrase of a status code ("OK" for codes it does not know).
    static const std::string& get_status_message(unsigned code);
};

} // namespace pion::net
