#include "MeasureService.h"

#include "DataCSVWriter.h"
#include "DataXMLWriter.h"

#include <boost/make_shared.hpp>

// The streams take neither the service lock nor hold the device lock between rows: their
// rows interleave with the service's other requests and with the recorder's samples.

void MeasureService::sendCsv(pion::net::HTTPRequestPtr& request, pion::net::TCPConnectionPtr& connection)
{
    boost::make_shared<DataCSVWriter>(&device)->send(connection, request);
}

void MeasureService::sendZdat(pion::net::HTTPRequestPtr& request, pion::net::TCPConnectionPtr& connection)
{
    boost::make_shared<DataXMLWriter>(&device)->send(connection, request);
}
