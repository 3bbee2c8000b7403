/*
 * Both configuration handlers, for sending the configuration and taking an upload, pass the
 * request and connection unchanged to the file-service call.
 */
#include "MeasureService.h"

using pion::net::HTTPRequestPtr;
using pion::net::TCPConnectionPtr;

void MeasureService::sendConfig(HTTPRequestPtr& request, TCPConnectionPtr& connection, Parts&)
{
    FileService::operator()(request, connection);
}

void MeasureService::handleConfigUpload(HTTPRequestPtr& request, TCPConnectionPtr& connection, Parts&)
{
    FileService::operator()(request, connection);
}
