#pragma once

#include "pion/net/WebService.hpp"

#include <string>

// A web service that takes no options: it traces every option it is given, and its start
// and stop, on standard output, and accepts every name.
class TracedWebService : public pion::net::WebService {
public:
    void setOption(const std::string& name, const std::string& value) override;
    void start() override;
    void stop() override;
};
