// The server with two web services of its own for the tests. "RestartProbe": a request with
// the query "path=value" sets that value in the server configuration, answers, and then asks
// the run loop for a restart, as a change of the configuration through the web does; with the
// query "quit" it asks for the shutdown first and then for the restart.
// "MeasureService" is replaced by a service that answers every request with the options it
// was given, one "name=value" line each, in the order given.
#include "host/ConfigLocation.h"
#include "host/ProgramEntry.h"
#include "host/ServerControl.h"

#include "pion/net/HTTPResponseWriter.hpp"
#include "pion/net/WebService.hpp"
#include "pion/PionPlugin.hpp"

#include <string>

namespace {

class RestartProbe : public pion::net::WebService {
public:
    void operator()(pion::net::HTTPRequestPtr& request, pion::net::TCPConnectionPtr& connection) override
    {
        const std::string& query = request->getQueryString();
        const bool quit = query == "quit";
        const std::size_t equals = query.find('=');
        if (equals != std::string::npos)
            getServerConfig()->setValue(query.substr(0, equals), query.substr(equals + 1));
        pion::net::TCPConnectionPtr kept = connection;
        auto writer = pion::net::HTTPResponseWriter::create(connection, request, [kept, quit] {
            kept->finish();
            if (quit)
                requestShutdown();
            requestRestart();
        });
        *writer << "restarting";
        writer->send();
    }
};

class OptionRecorder : public pion::net::WebService {
public:
    void setOption(const std::string& name, const std::string& value) override
    {
        options_ += name + "=" + value + "\n";
    }

    void operator()(pion::net::HTTPRequestPtr& request, pion::net::TCPConnectionPtr& connection) override
    {
        auto writer = pion::net::HTTPResponseWriter::create(connection, request);
        *writer << options_;
        writer->send();
    }

private:
    std::string options_; // written before the server starts, only read while it serves
};

OptionRecorder* createRecorder()
{
    return new OptionRecorder;
}

void destroyRecorder(OptionRecorder* recorder)
{
    delete recorder;
}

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
    pion::PionPlugin::addStaticEntryPoint<OptionRecorder>("MeasureService", createRecorder, destroyRecorder);
    runProgram(argc, argv);
}
