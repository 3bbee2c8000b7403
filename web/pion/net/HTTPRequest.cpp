/*
 * A lasting empty string is returned for an absent header, so the reference never dangles.
 */
#include "pion/net/HTTPRequest.hpp"

namespace pion::net {

const std::string& HTTPRequest::getHeader(const std::string& name) const
{
    static const std::string empty;
    const auto found = headers_.find(name);
    return found == headers_.end() ? empty : found->second;
}

} // namespace pion::net
