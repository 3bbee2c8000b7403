#ifndef TESTS_MEASURE_RECORDINGS_HTTPEXCHANGE_H
#define TESTS_MEASURE_RECORDINGS_HTTPEXCHANGE_H

#include <map>
#include <string>

struct Reply {
    unsigned status = 0;
    std::map<std::string, std::string> headers;
    std::string body;

    std::string header(const std::string& name) const;
};

// One HTTP/1.1 request to 127.0.0.1 on its own connection; the target is sent as given.
Reply exchange(unsigned short port, const std::string& method, const std::string& target,
               const std::string& body = std::string(), const std::string& contentType = std::string());

#endif
