#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

// Runs the converter program and sends it a signal while it writes its output: once its
// temporary file has appeared beside the target (an inotify event), the program is stopped,
// seen to be still writing (the temporary file is there), sent the signal and let go on.
struct SignalledRun {
    bool stoppedWhileWriting = false; // false: the run ended before it could be stopped there
    int waitStatus = 0;               // as waitpid gives it
};

// Rows of a recording whose export lasts long enough for a test to stop the program in it:
// tenths of a second, where the test needs well under a millisecond.
constexpr int signalledRows = 200000;

namespace signalled {

// A safety net for a program that never makes its output; never reached when all goes well.
constexpr int outputLimitMs = 120000;

// How often a run is tried before a test gives up catching the program while it writes.
constexpr int tries = 5;

inline bool isTemporaryOf(const std::string& name, const std::string& targetName)
{
    const std::string prefix = "." + targetName + ".tmp";
    return name.compare(0, prefix.size(), prefix) == 0;
}

inline bool temporaryExists(const std::string& folder, const std::string& name)
{
    struct stat status {};
    return !name.empty() && ::lstat((folder + "/" + name).c_str(), &status) == 0;
}

// Waits until a temporary file of the target is made in the folder; its name, or "" when the
// program ends first or the safety net is reached.
inline std::string awaitTemporary(int inotify, pid_t pid, const std::string& targetName)
{
    constexpr int pollMs = 100; // between looks whether the program has ended
    alignas(inotify_event) char buffer[4096];
    for (int waited = 0; waited < outputLimitMs; waited += pollMs) {
        pollfd ready{inotify, POLLIN, 0};
        if (::poll(&ready, 1, pollMs) > 0) {
            const ssize_t length = ::read(inotify, buffer, sizeof buffer);
            for (ssize_t at = 0; at < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0 && isTemporaryOf(event->name, targetName))
                    return event->name;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
            continue;
        }
        siginfo_t ended{};
        if (::waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 && ended.si_pid == pid)
            return "";
    }
    return "";
}

} // namespace signalled

// Starts `program` with `arguments`, the environment changed by `environment` ("NAME=VALUE"
// sets, "NAME" unsets), its output to /dev/null. `ignored`: the signal is ignored from the
// start, as nohup starts a program. The target lies in `folder`, named `targetName`.
inline SignalledRun runAndSignal(const std::string& program, const std::vector<std::string>& arguments,
                                 const std::vector<std::string>& environment, const std::string& folder,
                                 const std::string& targetName, int signal, bool ignored = false)
{
    const int inotify = ::inotify_init1(IN_CLOEXEC);
    if (inotify < 0 || ::inotify_add_watch(inotify, folder.c_str(), IN_CREATE) < 0)
        throw std::runtime_error("cannot watch " + folder);
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("cannot fork");
    if (pid == 0) {
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int s : {SIGINT, SIGTERM, SIGHUP})
            std::signal(s, SIG_DFL);
        if (ignored)
            std::signal(signal, SIG_IGN);
        for (const std::string& change : environment) {
            const std::size_t equals = change.find('=');
            if (equals == std::string::npos)
                ::unsetenv(change.c_str());
            else
                ::setenv(change.substr(0, equals).c_str(), change.substr(equals + 1).c_str(), 1);
        }
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    SignalledRun run;
    const std::string temporary = signalled::awaitTemporary(inotify, pid, targetName);
    ::close(inotify);
    if (!temporary.empty()) {
        ::kill(pid, SIGSTOP);
        int status = 0;
        ::waitpid(pid, &status, WUNTRACED);
        run.stoppedWhileWriting = WIFSTOPPED(status) && signalled::temporaryExists(folder, temporary);
        ::kill(pid, signal);
        ::kill(pid, SIGCONT);
    } else {
        ::kill(pid, SIGKILL);
    }
    while (::waitpid(pid, &run.waitStatus, 0) < 0 && errno == EINTR) {}
    return run;
}

// `runAndSignal` until the program is caught while it writes its output: a busy machine can
// keep the test from running between the temporary file's appearing and the program's end, and
// such a run proves nothing. `prepare` sets the folder up again before each try (the finished
// run replaced the target).
template <class Prepare>
SignalledRun runAndSignalWhileWriting(const Prepare& prepare, const std::string& program,
                                      const std::vector<std::string>& arguments,
                                      const std::vector<std::string>& environment, const std::string& folder,
                                      const std::string& targetName, int signal, bool ignored = false)
{
    SignalledRun run;
    for (int i = 0; i < signalled::tries && !run.stoppedWhileWriting; ++i) {
        prepare();
        run = runAndSignal(program, arguments, environment, folder, targetName, signal, ignored);
    }
    return run;
}
