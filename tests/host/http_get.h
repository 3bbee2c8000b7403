#pragma once

#include <chrono>
#include <optional>
#include <string>

class ServerProcess;

struct HttpReply {
    int status = 0;
    std::string body;
};

// One GET request for target to 127.0.0.1:port (HTTP/1.0, so the server closes the
// connection after the reply); nothing when no connection could be made.
std::optional<HttpReply> httpGet(unsigned short port, const std::string& target);

// Asks for target until the reply's body is expectedBody, the process has ended or timeout
// has passed; the last reply (or nothing).
std::optional<HttpReply> waitForBody(ServerProcess& server, unsigned short port, const std::string& target,
                                     const std::string& expectedBody,
                                     std::chrono::seconds timeout = std::chrono::seconds(60));
