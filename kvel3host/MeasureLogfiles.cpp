/*
 * Both log-file handlers, the list and a single file, hand the request to the file-service call;
 * the parts and the file name go unused.
 */
#include "MeasureService.h"

using pion::net::HTTPRequestPtr;
using pion::net::TCPConnectionPtr;

void MeasureService::sendLogfileList(HTTPRequestPtr& request, TCPConnectionPtr& connection, Parts&)
{
    FileService::operator()(request, connection);
}

void MeasureService::sendLogfile(HTTPRequestPtr& request, TCPConnectionPtr& connection, Parts&, const std::string&)
{
    FileService::operator()(request, connection);
}
