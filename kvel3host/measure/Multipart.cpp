/*
 * Splits a multipart/form-data body into parts, each with a map of its header lines and a pointer
 * and length into the body for its content. The boundary is read from the Content-Type's items;
 * the parser then walks the body from delimiter to delimiter and readPart turns each stretch into
 * a part when its headers end properly. Each step is traced to the given stream. Parts point into
 * the caller's body, which must outlive them.
 */
#include "Multipart.h"

#include "MeasureTrace.h"
#include "ParameterParts.h"

#include "pion/net/HTTPTypes.hpp"

#include <boost/algorithm/string/trim.hpp>

#include <iostream>
#include <string_view>

std::string MultipartPart::header(const std::string& name) const
{
    // A missing header gives an empty string, so a header that is absent and one sent empty look
    // the same to callers.
    const auto found = headers.find(name);
    return found == headers.end() ? std::string() : found->second;
}

namespace {

// The part between `begin` (the start of a delimiter line) and `end` (the CR LF of the
// next delimiter), when it holds the empty line that ends its headers.
bool readPart(std::string_view body, std::size_t begin, std::size_t end, MultipartPart& part, std::ostream& trace)
{
    bool first = true;
    std::size_t line = begin;
    for (;;) {
        const std::size_t lineEnd = body.find("\r\n", line);
        // Headers that reach the next delimiter without the empty line that ends them make no
        // part; returning false lets parseMultipart drop it and go on.
        if (lineEnd == std::string_view::npos || lineEnd >= end)
            return false;
        const std::string_view text = body.substr(line, lineEnd - line);
        line = lineEnd + 2;
        if (first) { // the delimiter line itself
            first = false;
            continue;
        }
        if (text.empty())
            break;
        // A line without a colon is stored with the whole line as both name and value; a value
        // keeps the space after its colon, and a later header of the same name overwrites an
        // earlier one.
        const std::size_t colon = text.find(':');
        const std::string whole(text);
        if (colon == std::string_view::npos)
            part.headers[whole] = whole;
        else
            part.headers[whole.substr(0, colon)] = whole.substr(colon + 1);
        traceMultipartHeader(trace, whole);
    }
    // The content runs from after the empty line to the CR LF of the next delimiter: "--b\r\nX:
    // y\r\n\r\nabc\r\n--b--" with boundary b gives header X with value " y" and content "abc",
    // length 3.
    part.content = body.data() + line;
    part.length = end - line;
    traceMultipartPartSize(trace, part.length);
    return true;
}

} // namespace

std::vector<MultipartPart> parseMultipart(const std::string& contentType, const char* body, std::size_t length,
                                          std::ostream& trace)
{
    std::vector<MultipartPart> parts;
    if (contentType.empty()) {
        traceMultipartNoContentType(trace);
        return parts;
    }
    std::vector<std::string> items = splitKeepingEmpty(contentType, ';');
    // The type is compared exactly as the first item, before any ';', without trimming or case
    // folding.
    if (items.front() != "multipart/form-data") {
        traceMultipartInvalidContentType(trace);
        return parts;
    }
    std::string boundary;
    bool found = false;
    for (std::size_t i = 1; i < items.size(); ++i) {
        std::string item = boost::algorithm::trim_copy(items[i]);
        traceMultipartItem(trace, item);
        // The first "boundary=" item wins; when its value is empty the boundary stays empty and
        // the request is refused below.
        if (!found && item.compare(0, 9, "boundary=") == 0) {
            boundary = item.substr(9);
            found = true;
        }
    }
    if (boundary.empty()) {
        traceMultipartInvalidBoundary(trace);
        return parts;
    }
    traceMultipartBoundary(trace, boundary);

    const std::string_view text(body, length);
    const std::string delimiter = "\r\n--" + boundary;
    // The first delimiter is searched without its leading CR LF, so a body may begin with
    // "--boundary" directly; anything before it is skipped.
    std::size_t position = text.find(std::string_view(delimiter).substr(2));
    while (position != std::string_view::npos) {
        const std::size_t next = text.find(delimiter, position);
        if (next == std::string_view::npos)
            break;
        MultipartPart part;
        if (readPart(text, position, next, part, trace))
            parts.push_back(std::move(part));
        // Stepping past the CR LF puts `position` on the "--" of the delimiter just found, which
        // becomes the next part's delimiter line; the closing "--boundary--" has no delimiter
        // after it, so the loop ends there.
        position = next + 2;
    }
    return parts;
}

std::vector<MultipartPart> parseMultipart(const pion::net::HTTPRequest& request)
{
    // Reads the Content-Type header, the content pointer and the declared length from the request
    // and traces to standard error.
    return parseMultipart(request.getHeader(pion::net::HTTPTypes::HEADER_CONTENT_TYPE), request.getContent(),
                          request.getContentLength(), std::cerr);
}
