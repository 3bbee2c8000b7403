#pragma once

#include "pion/net/WebService.hpp"

#include <ostream>
#include <string>

// Writes one trace line in one piece, so that lines of concurrent requests stay whole.
void traceLine(std::ostream& out, const std::string& line);

// The trace of a streamed response given up part way.
void traceBrokenResponse(std::ostream& out);

// A web service that takes no options: it traces every option it is given, and its start
// and stop, on standard output, and accepts every name.
class TracedWebService : public pion::net::WebService {
public:
    void setOption(const std::string& name, const std::string& value) override;
    void start() override;
    void stop() override;
};
