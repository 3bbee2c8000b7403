/*
 * Defaults for a web service: no request is serialized or counted as read-only, every option is
 * refused, and relative resources are cut from the bound path.
 */
#include "pion/net/WebService.hpp"

#include "pion/net/HTTPTypes.hpp"

namespace pion::net {

bool WebService::runsOneAtATime(const HTTPRequest&) const
{
    return false;
}

bool WebService::onlyReads(const HTTPRequest&) const
{
    return false;
}

void WebService::setOption(const std::string& name, const std::string&)
{
    throw UnknownOptionException(name);
}

std::string WebService::getRelativeResource(const std::string& resource_requested) const
{
    if (resource_requested.size() <= resource_.size())
        return std::string();
    // For bound path "/files", "/files/a%20b" skips the path and the next character, giving "a b";
    // "/files" itself gives an empty string.
    return HTTPTypes::url_decode(resource_requested.substr(resource_.size() + 1));
}

} // namespace pion::net
