/*
 * Holds the process-wide ServerControl, which registerStaticServices creates during static
 * initialisation and serverControl returns. The request functions set a flag under the mutex and
 * notify all waiters on the condition that waitForRequest waits on.
 */
#include "ServerControl.h"

#include "ServicePlugins.h"

#include <cstdlib>

namespace {

ServerControl* shutdownManager = nullptr;

// Runs registerStaticServices while this unit is initialised. The unit is always part of the
// program, since the entry and the run loop call into it.
const bool staticServicesRegistered = (registerStaticServices(), true);

} // namespace

void ServerControl::requestShutdown()
{
    boost::mutex::scoped_lock lock(mutex_);
    quit_ = true;
    condition_.notify_all();
}

void ServerControl::requestRestart()
{
    boost::mutex::scoped_lock lock(mutex_);
    restart_ = true;
    condition_.notify_all();
}

void ServerControl::waitForRequest()
{
    boost::mutex::scoped_lock lock(mutex_);
    // The loop re-checks the flags after every wakeup, so a spurious wakeup does not end the wait.
    while (!quit_ && !restart_)
        condition_.wait(lock);
}

bool ServerControl::takeRestartRequest()
{
    boost::mutex::scoped_lock lock(mutex_);
    const bool restart = restart_;
    // Only the restart flag is cleared; quit_ stays set, so later waits return at once.
    restart_ = false;
    return restart;
}

ServerControl& serverControl()
{
    return *shutdownManager;
}

void requestShutdown()
{
    serverControl().requestShutdown();
}

void requestRestart()
{
    serverControl().requestRestart();
}

bool consoleCtrlHandler(std::uint32_t event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    // All four events request the same shutdown, and a true return marks the event as handled.
    case CTRL_SHUTDOWN_EVENT: requestShutdown(); return true;
    default: return false;
    }
}

void registerStaticServices()
{
    // A second call returns here, so the plug-ins are registered only once and the exit hook is
    // added only once.
    if (shutdownManager != nullptr)
        return;
    shutdownManager = new ServerControl;
    std::atexit(destroyShutdownManager);
    registerServicePlugins();
}

void destroyShutdownManager()
{
    delete shutdownManager;
    shutdownManager = nullptr;
}
