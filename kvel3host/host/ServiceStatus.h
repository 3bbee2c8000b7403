#pragma once

#include <cstdint>

// Service states as the service reports them to its service manager.
enum ServiceState : std::uint32_t {
    SERVICE_STOPPED = 1,
    SERVICE_START_PENDING = 2,
    SERVICE_STOP_PENDING = 3,
    SERVICE_RUNNING = 4,
};

// Controls that the service manager sends to the service.
enum ServiceControl : std::uint32_t {
    SERVICE_CONTROL_STOP = 1,
    SERVICE_CONTROL_INTERROGATE = 4,
    SERVICE_CONTROL_SHUTDOWN = 5,
};
