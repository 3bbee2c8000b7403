#pragma once

#include "pion/net/HTTPResponseWriter.hpp"

#include <string>

namespace pion::net {

// A response writer holding the server's HTML page for an error status:
// "<html><head>\n<title>CODE MESSAGE</title>\n</head><body>\n<h1>HEADING</h1>\n<p>TEXT</p>\n
// </body></html>\n". `paragraph` is HTML: whatever it echoes must already be escaped
// (HTTPTypes::xml_encode). The caller may add headers, then sends it.
HTTPResponseWriterPtr createErrorPage(const TCPConnectionPtr& connection, const HTTPRequest& request, unsigned code,
                                      const std::string& heading, const std::string& paragraph);

// "The requested URL <resource> was not found on this server."
void sendNotFoundPage(const TCPConnectionPtr& connection, const HTTPRequest& request);

} // namespace pion::net
