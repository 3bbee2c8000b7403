// The server with one more web service, "RestartProbe", for the tests: a request to it with
// the query "path=value" sets that value in the server configuration, answers, and then asks
// the run loop for a restart, as a change of the configuration through the web does.
#include "ConfigLocation.h"
#include "ProgramEntry.h"
#include "ServerControl.h"

#include "pion/PionPlugin.hpp"
#include "pion/net/HTTPResponseWriter.hpp"
#include "pion/net/WebService.hpp"

#include <string>

namespace {

class RestartProbe : public pion::net::WebService {
public:
    void operator()(pion::net::HTTPRequestPtr& request, pion::net::TCPConnectionPtr& connection) override
    {
        const std::string& query = request->getQueryString();
        const std::size_t equals = query.find('=');
        if (equals != std::string::npos)
            getServerConfig()->setValue(query.substr(0, equals), query.substr(equals + 1));
        pion::net::TCPConnectionPtr kept = connection;
        auto writer = pion::net::HTTPResponseWriter::create(connection, request, [kept] {
            kept->finish();
            requestRestart();
        });
        *writer << "restarting";
        writer->send();
    }
};

RestartProbe* createProbe()
{
    return new RestartProbe;
}

void destroyProbe(RestartProbe* probe)
{
    delete probe;
}

} // namespace

int main(int argc, char** argv)
{
    pion::PionPlugin::addStaticEntryPoint<RestartProbe>("RestartProbe", createProbe, destroyProbe);
    runProgram(argc, argv);
}
