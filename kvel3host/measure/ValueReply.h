#pragma once

#include "movra/xml/oxmlstream.h"

#include "pion/net/HTTPRequest.hpp"
#include "pion/net/TCPConnection.hpp"

#include <sstream>

// The `xmeasure` reply of a data-point resource, built in memory for the duration of one
// request: construction writes the declaration and the `xmeasure` start tag, the handler
// writes its elements through `writer`, and send() closes the document and sends it as
// "text/xml" with status 200.
//
// Nothing goes out unless send() is called: a handler that fails half-way leaves the request
// to the server's error page, so the client never receives a partial document followed by a
// second answer on the same connection.
class ValueReply {
public:
    ValueReply(const pion::net::HTTPRequestPtr& request, const pion::net::TCPConnectionPtr& connection);
    ValueReply(const ValueReply&) = delete;
    ValueReply& operator=(const ValueReply&) = delete;

    // Closes `xmeasure`, ends the document and sends it; at most once.
    void send();

    pion::net::HTTPRequestPtr request;
    pion::net::TCPConnectionPtr connection;
    std::ostringstream text;
    movra::xml::oxmlstream writer;

private:
    bool sent = false;
};
