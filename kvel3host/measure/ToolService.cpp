/*
 * Answers the tool requests: the call operator picks the parameters, traces the request and passes
 * it to handleRequest, which routes it by its relative resource to the fit or the picture. Both
 * tools read the same parameter text, and any exception they throw ends in an error entry and the
 * server-error page.
 */
#include "ToolService.h"

#include "DocumentReply.h"
#include "MeasureTrace.h"
#include "ParameterParts.h"
#include "PictureReply.h"

#include "movra/logging/event_front.h"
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
    pion::net::createErrorPage(connection, *request, HTTPTypes::RESPONSE_CODE_SERVER_ERROR,
                               HTTPTypes::RESPONSE_MESSAGE_SERVER_ERROR,
                               "Accessing URL " + HTTPTypes::xml_encode(request->getResource()) + ".")
        ->send();
}

} // namespace

ToolService::ToolService() = default;

ToolService::~ToolService() = default;

void ToolService::operator()(HTTPRequestPtr& request, TCPConnectionPtr& connection)
{
    const std::string relative = getRelativeResource(request->getResource());
    const bool hasBody = request->getContentLength() != 0;
    const std::string_view body =
        hasBody ? std::string_view(request->getContent(), request->getContentLength()) : std::string_view();

    traceToolRequest(std::clog, *request, body);

    // A request with a non-zero Content-Length takes its parameters from the body, even when it
    // also has a query string.
    handleRequest(relative, request, connection, hasBody ? body : std::string_view(request->getQueryString()));
}

void ToolService::handleRequest(const std::string& relative, HTTPRequestPtr& request, TCPConnectionPtr& connection,
                                std::string_view parameters)
{
    try {
        if (relative == "polyfit.xml") {
            // Built whole before anything is sent, so a failure sends nothing of it.
            DocumentReply reply(true);
            // The fit gets the parameters already split at "&"; the picture below reads them
            // unsplit.
            polyfit(reply.writer, splitParameters(parameters));
            reply.send(request, connection, HTTPTypes::CONTENT_TYPE_XML);
        } else if (relative == "polySVG.xml") {
            // PictureReply draws the picture once before it sends anything, so bad parameters
            // throw here before any part of the reply goes out.
            PictureReply::send(request, connection, parameters);
        } else {
            pion::net::sendNotFoundPage(connection, *request);
        }
    } catch (const std::exception& e) {
        movra::logging::logError(e);
        sendServerErrorPage(request, connection);
    }
}

// The pair builds and frees the service with new and delete, so a service from the first must be
// freed only by the second.
ToolService* pion_create_ToolService()
{
    return new ToolService;
}

void pion_destroy_ToolService(ToolService* service)
{
    delete service;
}
