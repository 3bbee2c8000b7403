#include "pion/net/HTTPParser.hpp"

namespace pion::net {

HTTPRequestPtr HTTPParser::toRequest(Message&& message)
{
    const auto target = message.target();
    if (target.empty() || target.front() != '/')
        return nullptr;
    HTTPRequestPtr request(new HTTPRequest);
    const auto question = target.find('?');
    request->setResource(std::string(target.substr(0, question)));
    if (question != boost::beast::string_view::npos)
        request->setQueryString(std::string(target.substr(question + 1)));
    request->setMethod(std::string(message.method_string()));
    request->setVersion(message.version() / 10, message.version() % 10);
    for (const auto& field : message) {
        request->addHeader(std::string(field.name_string()), std::string(field.value()));
    }
    request->setKeepAlive(message.keep_alive());
    request->setContent(std::move(message.body().text));
    return request;
}

} // namespace pion::net
