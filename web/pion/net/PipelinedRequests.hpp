#pragma once

#include "pion/net/HTTPRequest.hpp"

#include <boost/asio/buffer.hpp>

#include <functional>

namespace pion::net {

// Whether `bytes`, what a connection has received behind the request being handled, are
// nothing but whole requests of which `onlyReads` says that each changes nothing. Bytes that
// end inside a request, or that the server could not read as one, cannot be told: false.
// No bytes at all: true.
bool onlyReadsFollow(boost::asio::const_buffer bytes, const std::function<bool(const HTTPRequest&)>& onlyReads);

} // namespace pion::net
