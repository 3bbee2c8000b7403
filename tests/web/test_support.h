#pragma once

// A real server on a free loopback port for the web tests; the HTTP client and temporary
// folders come from the tests' shared support.

#include "pion/net/WebServer.hpp"
#include "tests/support/HttpClient.h"
#include "tests/support/ScratchDir.h"

#include <boost/asio/ip/tcp.hpp>

#include <gtest/gtest.h>

#include <memory>

namespace webtest {

using boost::asio::ip::tcp;

inline std::unique_ptr<pion::net::WebServer> makeServer()
{
    return std::make_unique<pion::net::WebServer>(
        boost::asio::ip::tcp::endpoint(boost::asio::ip::address_v4::loopback(), 0));
}

} // namespace webtest
