/*
 * Turns the four control signals into control codes without running any handler in signal context.
 * blockControlSignals keeps the signals pending. The first handler registration creates a Watcher.
 * Its thread polls a signalfd for those signals and an eventfd that asks it to stop, and passes
 * each signal it reads to dispatch. Handlers sit in atomic slots because the registering thread
 * writes them while the watcher thread reads them. One watcher exists at a time, guarded by a
 * mutex, and it is destroyed at process exit.
 */
#include "ControlSignals.h"

#include "ServerControl.h"
#include "ServiceStatus.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

// A null slot means no handler of that kind; registering again simply overwrites the slot.
std::atomic<ServiceCtrlHandler> serviceHandler{nullptr};
std::atomic<ConsoleCtrlHandler> consoleHandler{nullptr};

sigset_t controlSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGQUIT);
    sigaddset(&set, SIGHUP);
    sigaddset(&set, SIGTERM);
    return set;
}

void dispatch(int signal)
{
    const ServiceCtrlHandler service = serviceHandler.load();
    // The service handler only takes SIGTERM and SIGHUP. For example, SIGINT goes to the console
    // handler even when a service handler is set, and SIGTERM with no service handler becomes
    // CTRL_SHUTDOWN_EVENT.
    if (service != nullptr && (signal == SIGTERM || signal == SIGHUP)) {
        service(signal == SIGTERM ? SERVICE_CONTROL_STOP : SERVICE_CONTROL_INTERROGATE);
        return;
    }
    const ConsoleCtrlHandler console = consoleHandler.load();
    if (console == nullptr)
        return;
    switch (signal) {
    case SIGINT: console(CTRL_C_EVENT); break;
    case SIGQUIT: console(CTRL_BREAK_EVENT); break;
    case SIGHUP: console(CTRL_CLOSE_EVENT); break;
    case SIGTERM: console(CTRL_SHUTDOWN_EVENT); break;
    default: break;
    }
}

class Watcher {
public:
    Watcher()
    {
        const sigset_t set = controlSignals();
        // signalfd only reports signals that are blocked, so without blockControlSignals the
        // signals would take their default action instead of arriving here.
        signals_ = signalfd(-1, &set, SFD_CLOEXEC);
        if (signals_ < 0)
            throw std::system_error(errno, std::generic_category(), "signalfd");
        wake_ = eventfd(0, EFD_CLOEXEC);
        if (wake_ < 0) {
            // errno is saved before close, which may overwrite it.
            const int error = errno;
            close(signals_);
            throw std::system_error(error, std::generic_category(), "eventfd");
        }
        // The thread starts last, so it sees both descriptors set. If starting it throws, the
        // descriptors are closed here, because the destructor does not run for a constructor that
        // failed.
        try {
            thread_ = std::thread([this] { run(); });
        } catch (...) {
            close(signals_);
            close(wake_);
            throw;
        }
    }

    ~Watcher()
    {
        const std::uint64_t one = 1;
        // Writing the 8-byte counter makes the eventfd readable, which ends run. The join comes
        // before the closes, so the thread never polls a closed descriptor.
        while (write(wake_, &one, sizeof one) < 0 && errno == EINTR) {}
        thread_.join();
        close(signals_);
        close(wake_);
    }

    Watcher(const Watcher&) = delete;
    Watcher& operator=(const Watcher&) = delete;

private:
    void run()
    {
        pthread_setname_np(pthread_self(), "kvel3-signals");
        for (;;) {
            pollfd watched[2] = {{signals_, POLLIN, 0}, {wake_, POLLIN, 0}};
            // The timeout of -1 blocks until something is ready. EINTR retries. Any other error
            // ends the thread, and later signals then stay pending.
            if (poll(watched, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            // The stop request is checked first, so it wins even when a signal is also pending.
            if (watched[1].revents != 0)
                return;
            signalfd_siginfo info;
            // Only a whole siginfo record is dispatched. A short read is dropped and the loop goes
            // on.
            const ssize_t got = read(signals_, &info, sizeof info);
            if (got == static_cast<ssize_t>(sizeof info))
                dispatch(static_cast<int>(info.ssi_signo));
            else if (got < 0 && errno != EINTR && errno != EAGAIN)
                return;
        }
    }

    int signals_ = -1;
    int wake_ = -1;
    std::thread thread_;
};

std::mutex watcherMutex;
Watcher* watcher = nullptr;

void stopWatcher()
{
    std::lock_guard<std::mutex> lock(watcherMutex);
    delete watcher;
    watcher = nullptr;
}

void ensureWatcher()
{
    std::lock_guard<std::mutex> lock(watcherMutex);
    if (watcher != nullptr)
        return;
    watcher = new Watcher;
    // The early return above means the exit hook is registered only once, for the first watcher.
    std::atexit(stopWatcher);
}

} // namespace

void blockControlSignals()
{
    const sigset_t set = controlSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void registerServiceCtrlHandler(ServiceCtrlHandler handler)
{
    serviceHandler = handler;
    ensureWatcher();
}

void addConsoleCtrlHandler(ConsoleCtrlHandler handler)
{
    consoleHandler = handler;
    ensureWatcher();
}
