/*
 * The security handler passes the request straight to the file-service call.
 */
#include "MeasureService.h"

using pion::net::HTTPRequestPtr;
using pion::net::TCPConnectionPtr;

void MeasureService::handleSecurity(HTTPRequestPtr& request, TCPConnectionPtr& connection, Parts&)
{
    FileService::operator()(request, connection);
}
