#pragma once

#include <cstdint>

// The server as a service of the system's service manager (systemd, Type=notify): states are
// reported through sd_notify, SIGTERM is the stop control and SIGHUP any other control.

// The name the service runs under.
extern const char* const serviceName;

// Process-wide state that main sets before anything else runs.
struct ProgramState {
    bool consoleMode = false;
    int argc = 0;
    char** argv = nullptr;
    // What the process ends with after the service has ended.
    int exitCode = 0;
};
ProgramState& programState();

// One entry of the service table: the service's name and its entry.
struct ServiceTableEntry {
    const char* name;
    void (*serviceMain)(int argc, char** argv);
};

// Runs the first service of the null-terminated table under the service manager and returns
// true when it has ended. Returns false with errorCode set when there is no service manager
// to report to: ENOTCONN without NOTIFY_SOCKET in the environment, else the error of sending
// to that socket.
bool startServiceCtrlDispatcher(const ServiceTableEntry* table, int& errorCode);

// Reports one of the ServiceState values; does nothing before the control handler is
// registered. The run loop reports running once its port is bound and its services loaded.
void reportServiceStatus(std::uint32_t state);
// Stop or shutdown: reports stop pending and asks the run loop to end. Anything else:
// reports the state last reported again.
void serviceControlHandler(std::uint32_t control);
// Registers the control handler; ends the process with exit code 1 when the handler cannot
// be registered.
void serviceInit();
// The service entry: serviceInit, the run loop, serviceStopped. Its own arguments are ignored;
// the run loop's result becomes the exit code of the process.
void serviceMain(int argc, char** argv);
// Reports stopped and waits 2 ms.
void serviceStopped();
