/*
 * Case-insensitive ordering of header names and the text conversions of the HTTP layer: percent
 * decoding, HTML/XML escaping, HTTP dates and reason phrases. Each function works only on its
 * arguments and the constant strings of HTTPTypes.
 */
#include "pion/net/HTTPTypes.hpp"

#include "movra/text/hex.h"

#include <cstring>
#include <strings.h>

namespace pion::net {

using movra::text::hexDigitValue;

bool CaseInsensitiveLess::operator()(const std::string& a, const std::string& b) const
{
    // strcasecmp makes "content-type" and "Content-Type" the same key in a Headers multimap.
    return ::strcasecmp(a.c_str(), b.c_str()) < 0;
}

std::string HTTPTypes::url_decode(const std::string& text)
{
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            result += ' ';
        } else if (c == '%' && i + 2 < text.size() && hexDigitValue(text[i + 1]) >= 0 &&
                   hexDigitValue(text[i + 2]) >= 0) {
            // The two digits form one byte: "%2F" gives 2*16+15 = 47, a slash. The i += 2, with
            // the loop's ++i, steps past both digits; the condition requires both to give a
            // non-negative value from hexDigitValue.
            result += static_cast<char>(hexDigitValue(text[i + 1]) * 16 + hexDigitValue(text[i + 2]));
            i += 2;
        } else {
            result += c;
        }
    }
    return result;
}

std::string HTTPTypes::xml_encode(const std::string& text)
{
    std::string result;
    result.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': result += "&amp;"; break;
        case '<': result += "&lt;"; break;
        case '>': result += "&gt;"; break;
        case '"': result += "&quot;"; break;
        case '\'': result += "&#39;"; break;
        default: result += c;
        }
    }
    return result;
}

std::string HTTPTypes::get_date_string(std::time_t when)
{
    std::tm parts{};
    ::gmtime_r(&when, &parts);
    char text[64];
    const std::size_t length = std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &parts);
    return std::string(text, length);
}

bool HTTPTypes::parse_date_string(const std::string& text, std::time_t& when)
{
    std::tm parts{};
    const char* end = ::strptime(text.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &parts);
    // Text left over after the date, as in "... GMT x", makes the whole string invalid.
    if (end == nullptr || *end != '\0')
        return false;
    // timegm reads the parts as UTC, the inverse of get_date_string.
    when = ::timegm(&parts);
    return true;
}

const std::string& HTTPTypes::get_status_message(unsigned code)
{
    // Every branch returns a reference to a static string, so callers may hold it.
    switch (code) {
    case RESPONSE_CODE_CREATED: return RESPONSE_MESSAGE_CREATED;
    case RESPONSE_CODE_NO_CONTENT: return RESPONSE_MESSAGE_NO_CONTENT;
    case RESPONSE_CODE_NOT_MODIFIED: return RESPONSE_MESSAGE_NOT_MODIFIED;
    case RESPONSE_CODE_BAD_REQUEST: return RESPONSE_MESSAGE_BAD_REQUEST;
    case RESPONSE_CODE_FORBIDDEN: return RESPONSE_MESSAGE_FORBIDDEN;
    case RESPONSE_CODE_NOT_FOUND: return RESPONSE_MESSAGE_NOT_FOUND;
    case RESPONSE_CODE_METHOD_NOT_ALLOWED: return RESPONSE_MESSAGE_METHOD_NOT_ALLOWED;
    case RESPONSE_CODE_REQUEST_TIMEOUT: return RESPONSE_MESSAGE_REQUEST_TIMEOUT;
    case RESPONSE_CODE_SERVER_ERROR: return RESPONSE_MESSAGE_SERVER_ERROR;
    case RESPONSE_CODE_NOT_IMPLEMENTED: return RESPONSE_MESSAGE_NOT_IMPLEMENTED;
    case RESPONSE_CODE_SERVICE_UNAVAILABLE: return RESPONSE_MESSAGE_SERVICE_UNAVAILABLE;
    default: return RESPONSE_MESSAGE_OK;
    }
}

} // namespace pion::net
