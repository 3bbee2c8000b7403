#include "SignalCleanup.h"

#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace {

constexpr int endingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The handler may only read what it finds here: a path in a fixed buffer, valid while the flag
// is set. The flag is set after the path is written and cleared before it is written again.
static_assert(std::atomic<bool>::is_always_lock_free, "the handler reads the flag");
char unfinishedPath[PATH_MAX];
std::atomic<bool> unfinished{false};

// Runs in the signal handler: async-signal-safe calls only.
extern "C" void removeUnfinishedAndEnd(int signal)
{
    if (unfinished.load(std::memory_order_acquire))
        ::unlink(unfinishedPath);
    // The default action, taken once this handler returns, ends the program with the signal's
    // status, as if no handler had been there.
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    ::sigaction(signal, &defaultAction, nullptr);
    ::raise(signal);
}

} // namespace

void removeOutputOnEndingSignals()
{
    struct sigaction action {};
    action.sa_handler = removeUnfinishedAndEnd;
    sigemptyset(&action.sa_mask);
    for (int signal : endingSignals)
        sigaddset(&action.sa_mask, signal);
    for (int signal : endingSignals) {
        struct sigaction old {};
        ::sigaction(signal, nullptr, &old);
        if (old.sa_handler != SIG_IGN)
            ::sigaction(signal, &action, nullptr);
    }
}

void registerUnfinishedOutput(const std::string& path)
{
    clearUnfinishedOutput();
    if (path.size() >= sizeof unfinishedPath)
        return;
    std::memcpy(unfinishedPath, path.c_str(), path.size() + 1);
    unfinished.store(true, std::memory_order_release);
}

void clearUnfinishedOutput()
{
    unfinished.store(false, std::memory_order_release);
}
