// The server with the measurement service's two streams reachable, for the tests: below its
// resource, "stream.csv" runs sendCsv and "stream.zdat" sendZdat; everything else goes to
// the service as usual.
#include "host/ProgramEntry.h"
#include "measure/MeasureService.h"

#include "pion/PionPlugin.hpp"

namespace {

class StreamingMeasureService : public MeasureService {
public:
    void operator()(pion::net::HTTPRequestPtr& request, pion::net::TCPConnectionPtr& connection) override
    {
        const std::string relative = getRelativeResource(request->getResource());
        if (relative == "stream.csv")
            sendCsv(request, connection);
        else if (relative == "stream.zdat")
            sendZdat(request, connection);
        else
            MeasureService::operator()(request, connection);
    }
};

StreamingMeasureService* create()
{
    return new StreamingMeasureService;
}

void destroy(StreamingMeasureService* service)
{
    delete service;
}

} // namespace

int main(int argc, char** argv)
{
    pion::PionPlugin::addStaticEntryPoint<StreamingMeasureService>("MeasureService", create, destroy);
    runProgram(argc, argv);
}
