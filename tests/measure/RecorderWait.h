#pragma once

#include "tests/support/HttpClient.h"

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

// Polls logger.xml of the service at /dev until the recorder is idle and returns that reply;
// throws after a generous time-out.
inline std::string waitUntilIdle(HttpClient& client)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        const std::string body = client.get("/dev/logger.xml").body;
        if (body.find("<loggerStatus active=\"false\"/>") != std::string::npos)
            return body;
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error("the recording did not end: " + body);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}
