#include "ToolService.h"

#include "DocumentReply.h"
#include "EventLogFront.h"
#include "MeasureTrace.h"
#include "ParameterParts.h"

#include "pion/net/ErrorPage.hpp"
#include "pion/net/HTTPResponseWriter.hpp"
#include "pion/net/HTTPTypes.hpp"

#include <iostream>

using pion::net::HTTPRequestPtr;
using pion::net::HTTPTypes;
using pion::net::TCPConnectionPtr;

namespace {

// The page of a request that failed. It names the resource but not the failure, which goes
// to the event log.
void sendServerErrorPage(const HTTPRequestPtr& request, const TCPConnectionPtr& connection)
{
    const pion::net::HTTPResponseWriterPtr writer = pion::net::HTTPResponseWriter::create(connection, *request);
    pion::net::HTTPResponse& response = writer->getResponse();
    response.setStatusCode(HTTPTypes::RESPONSE_CODE_SERVER_ERROR);
    response.setStatusMessage("Server Error");
    response.setContentType(HTTPTypes::CONTENT_TYPE_HTML);
    *writer << "<html><head>\n<title>500 Server Error</title>\n</head><body>\n<h1>Server Error</h1>\n<p>Accessing URL "
            << HTTPTypes::xml_encode(request->getResource()) << ".</p>\n</body></html>\n";
    writer->send();
}

std::size_t parameterBytes(const ToolService::Parts& parts)
{
    std::size_t bytes = 0;
    for (const std::string& part : parts)
        bytes += part.size() + 1;
    return bytes;
}

} // namespace

ToolService::ToolService() = default;

ToolService::~ToolService() = default;

void ToolService::operator()(HTTPRequestPtr& request, TCPConnectionPtr& connection)
{
    const std::string relative = getRelativeResource(request->getResource());
    const bool hasBody = request->getContentLength() != 0;
    const std::string body = hasBody ? std::string(request->getContent(), request->getContentLength()) : std::string();

    traceToolRequest(std::clog, *request, body);

    handleRequest(relative, request, connection, splitParameters(hasBody ? body : request->getQueryString()));
}

void ToolService::handleRequest(const std::string& relative, HTTPRequestPtr& request, TCPConnectionPtr& connection,
                                const Parts& parts)
{
    try {
        const bool fit = relative == "polyfit.xml";
        if (!fit && relative != "polySVG.xml") {
            pion::net::sendNotFoundPage(connection, *request);
            return;
        }
        // Built whole before anything is sent, so a failure sends nothing of it. A picture of
        // points comes to about five times its parameters; reserving that spares regrowing.
        DocumentReply reply(true, fit ? 0 : 5 * parameterBytes(parts));
        if (fit)
            polyfit(reply.writer, parts);
        else
            polySvg(reply.writer, parts);
        reply.send(request, connection, HTTPTypes::CONTENT_TYPE_XML);
    } catch (const std::exception& e) {
        logError(e);
        sendServerErrorPage(request, connection);
    }
}

ToolService* pion_create_ToolService()
{
    return new ToolService;
}

void pion_destroy_ToolService(ToolService* service)
{
    delete service;
}
