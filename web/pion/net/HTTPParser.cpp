/*
 * Checks a parsed request's transfer coding and turns a parsed Beast message into an HTTPRequest.
 */
#include "pion/net/HTTPParser.hpp"

#include <boost/beast/core/string.hpp>

namespace pion::net {

namespace http = boost::beast::http;

bool HTTPParser::onlyChunkedCoding(const Parser& parser)
{
    bool seen = false;
    for (const auto& field : parser.get()) {
        if (field.name() != http::field::transfer_encoding)
            continue;
        boost::beast::string_view value = field.value();
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
            value.remove_prefix(1);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
            value.remove_suffix(1);
        // "gzip, chunked" fails as a single value, and a second Transfer-Encoding field fails even
        // if it also says chunked.
        if (seen || !boost::beast::iequals(value, "chunked"))
            return false;
        seen = true;
    }
    // No field passes; a single chunked field passes only if the parser also treats the body as
    // chunked.
    return !seen || parser.chunked();
}

HTTPRequestPtr HTTPParser::toRequest(Message&& message)
{
    const auto target = message.target();
    if (target.empty() || target.front() != '/')
        return nullptr;
    HTTPRequestPtr request(new HTTPRequest);
    // For example, "/a?b=1?c" gives resource "/a" and query "b=1?c".
    const auto question = target.find('?');
    request->setResource(std::string(target.substr(0, question)));
    if (question != boost::beast::string_view::npos)
        request->setQueryString(std::string(target.substr(question + 1)));
    request->setMethod(std::string(message.method_string()));
    // Beast holds HTTP/1.1 as 11, which splits into 1 and 1.
    request->setVersion(message.version() / 10, message.version() % 10);
    for (const auto& field : message) {
        request->addHeader(std::string(field.name_string()), std::string(field.value()));
    }
    request->setKeepAlive(message.keep_alive());
    request->setContent(std::move(message.body().text));
    return request;
}

} // namespace pion::net
