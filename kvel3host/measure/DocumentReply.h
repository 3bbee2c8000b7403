#pragma once

#include "documents/StringAppender.h"

#include "movra/xml/oxmlstream.h"

#include "pion/net/HTTPRequest.hpp"
#include "pion/net/TCPConnection.hpp"

#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

// An XML document written straight into one string that then goes out, without a further
// copy, as the whole body of a status-200 response. Construction writes the declaration;
// nothing is sent unless send() is called, so a handler that fails half-way leaves the
// request to the server's error page.
class DocumentReply {
public:
    // `reserve`: the expected size of the document, to spare regrowing the text.
    explicit DocumentReply(bool compact, std::size_t reserve = 0);
    DocumentReply(const DocumentReply&) = delete;
    DocumentReply& operator=(const DocumentReply&) = delete;

    // Ends the document and sends it with the content type and any further headers. When the
    // response is out (or has failed), the connection is finished and then `afterSent` runs.
    void send(const pion::net::HTTPRequestPtr& request, const pion::net::TCPConnectionPtr& connection,
              const std::string& contentType, const std::vector<std::pair<std::string, std::string>>& headers = {},
              std::function<void()> afterSent = nullptr);

private:
    std::string text;
    StringAppender appender;
    std::ostream stream;

public:
    movra::xml::oxmlstream writer;
};
