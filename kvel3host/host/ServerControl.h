#pragma once

#include <boost/thread/condition_variable.hpp>
#include <boost/thread/mutex.hpp>

#include <cstdint>

// Console control events, as the console control handler receives them.
enum ConsoleCtrlEvent : std::uint32_t {
    CTRL_C_EVENT = 0,
    CTRL_BREAK_EVENT = 1,
    CTRL_CLOSE_EVENT = 2,
    CTRL_LOGOFF_EVENT = 5,
    CTRL_SHUTDOWN_EVENT = 6,
};

// What ends the run loop's wait: a quit request (never withdrawn) or a restart request
// (withdrawn by the run loop when it restarts). One process-wide object, made before main
// runs and destroyed at process exit. The request operations only lock, set a flag and notify,
// so they may be called from any thread except a signal handler.
class ServerControl {
public:
    void requestShutdown();
    void requestRestart();
    // Blocks until a quit or a restart has been requested.
    void waitForRequest();
    // True, and withdraws the request, when a restart was requested.
    bool takeRestartRequest();

private:
    boost::mutex mutex_;
    boost::condition_variable condition_;
    bool restart_ = false;
    bool quit_ = false;
};

// The process-wide ServerControl.
ServerControl& serverControl();

// Ask the run loop to end, or to build the server again from the configuration in memory.
void requestShutdown();
void requestRestart();

// For the four console events that end a console program (Ctrl+C, Ctrl+Break, closing the
// console, system shutdown) it requests the shutdown and returns true; for any other event it
// does nothing and returns false.
bool consoleCtrlHandler(std::uint32_t event);

// Makes the ServerControl and registers the web-service plug-ins; runs before main.
void registerStaticServices();
// Destroys the ServerControl; registered by registerStaticServices to run at exit.
void destroyShutdownManager();
