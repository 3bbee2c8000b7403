#pragma once

#include "pion/net/WebServer.hpp"

#include <chrono>
#include <cstddef>
#include <thread>

// Waits until at least `count` requests wait in the server's queues for their turn; false when
// they do not within a generous safety net.
inline bool waitForWaitingRequests(const pion::net::WebServer& server, std::size_t count)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (server.getWaitingRequests() < count) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
