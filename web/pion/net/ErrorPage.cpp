/*
 * Builds HTML error responses. createErrorPage fills a writer with the status, type and page, and
 * sendNotFoundPage uses it for a 404 and sends it at once.
 */
#include "pion/net/ErrorPage.hpp"

namespace pion::net {

HTTPResponseWriterPtr createErrorPage(const TCPConnectionPtr& connection, const HTTPRequest& request, unsigned code,
                                      const std::string& heading, const std::string& paragraph)
{
    HTTPResponseWriterPtr writer = HTTPResponseWriter::create(connection, request);
    HTTPResponse& response = writer->getResponse();
    response.setStatusCode(code);
    response.setContentType(HTTPTypes::CONTENT_TYPE_HTML);
    *writer << "<html><head>\n<title>" << code << ' ' << response.getStatusMessage() << "</title>\n</head><body>\n<h1>"
            << heading << "</h1>\n<p>" << paragraph << "</p>\n</body></html>\n";
    return writer;
}

void sendNotFoundPage(const TCPConnectionPtr& connection, const HTTPRequest& request)
{
    // The resource comes from the client, so it is escaped before it enters the page's HTML.
    createErrorPage(connection, request, HTTPTypes::RESPONSE_CODE_NOT_FOUND, "Not Found",
                    "The requested URL " + HTTPTypes::xml_encode(request.getResource()) +
                        " was not found on this server.")
        ->send();
}

} // namespace pion::net
