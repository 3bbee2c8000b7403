#include "ServiceShell.h"

#include "ControlSignals.h"
#include "RunServer.h"
#include "ServerControl.h"
#include "ServiceStatus.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

#include <systemd/sd-daemon.h>

const char* const serviceName = "KVEL III";

namespace {

// Set once the control handler is registered; no status can be reported before.
std::atomic<bool> serviceStatusHandle{false};
// The state last reported, which a control other than stop reports again.
std::atomic<std::uint32_t> reportedState{SERVICE_START_PENDING};

const char* statusMessage(std::uint32_t state)
{
    switch (state) {
    case SERVICE_START_PENDING: return "STATUS=starting";
    case SERVICE_RUNNING: return "READY=1\nSTATUS=running";
    case SERVICE_STOP_PENDING: return "STOPPING=1\nSTATUS=stop pending";
    default: return "STATUS=stopped";
    }
}

} // namespace

ProgramState& programState()
{
    static ProgramState state;
    return state;
}

bool startServiceCtrlDispatcher(const ServiceTableEntry* table, int& errorCode)
{
    if (table == nullptr || table->serviceMain == nullptr) {
        errorCode = EINVAL;
        return false;
    }
    // Reaching the service manager is what makes this a service; a status text is no state.
    const int reached = sd_notify(0, "STATUS=starting");
    if (reached <= 0) {
        errorCode = reached < 0 ? -reached : ENOTCONN;
        return false;
    }
    char* arguments[] = {const_cast<char*>(table->name), nullptr};
    table->serviceMain(1, arguments);
    return true;
}

void reportServiceStatus(std::uint32_t state)
{
    if (!serviceStatusHandle)
        return;
    reportedState = state;
    if (sd_notify(0, statusMessage(state)) < 0)
        sd_notify(0, statusMessage(SERVICE_STOPPED));
}

void serviceControlHandler(std::uint32_t control)
{
    if (control == SERVICE_CONTROL_STOP || control == SERVICE_CONTROL_SHUTDOWN) {
        reportServiceStatus(SERVICE_STOP_PENDING);
        requestShutdown();
    } else {
        reportServiceStatus(reportedState);
    }
}

void serviceInit()
{
    try {
        registerServiceCtrlHandler(serviceControlHandler);
    } catch (...) {
        std::exit(1);
    }
    // Running is reported by the run loop once its port is bound and its services are loaded,
    // so that a server that cannot serve fails its start.
    serviceStatusHandle = true;
}

void serviceMain(int, char**)
{
    serviceInit();
    programState().exitCode = runServer(programState().argc, programState().argv);
    serviceStopped();
}

void serviceStopped()
{
    reportServiceStatus(SERVICE_STOPPED);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
}
