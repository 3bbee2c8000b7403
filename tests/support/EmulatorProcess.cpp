#include "EmulatorProcess.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Safety nets only: the emulator names its terminal at once and ends when its input closes.
constexpr int startBoundMs = 60000;
constexpr std::chrono::seconds exitBound{60};

} // namespace

std::string EmulatorProcess::binary()
{
    const char* dir = std::getenv("KVEL3_BUILD_DIR");
    if (dir == nullptr || *dir == '\0')
        throw std::runtime_error("KVEL3_BUILD_DIR is not set");
    return std::string(dir) + "/tools/emulator/kvel3-emulator";
}

EmulatorProcess::EmulatorProcess(const std::vector<std::string>& arguments)
{
    int in[2];
    int out[2];
    // Close-on-exec, so that no other child (the server) holds the emulator's input open
    // after this process has gone.
    if (::pipe2(in, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        throw std::runtime_error("pipe failed");
    }
    std::vector<std::string> argStrings{binary()};
    argStrings.insert(argStrings.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : argStrings)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    input_ = in[1];
    if (rc != 0) {
        ::close(out[0]);
        ::close(input_);
        throw std::runtime_error("cannot start " + argStrings[0]);
    }

    // The first line of its output is the terminal's path.
    std::string line;
    for (;;) {
        pollfd p{out[0], POLLIN, 0};
        char c;
        if (::poll(&p, 1, startBoundMs) <= 0 || ::read(out[0], &c, 1) != 1)
            break;
        if (c == '\n')
            break;
        line += c;
    }
    ::close(out[0]);
    if (line.empty()) {
        finish();
        throw std::runtime_error("the emulator named no terminal");
    }
    path_ = line;
}

EmulatorProcess::~EmulatorProcess()
{
    finish();
}

int EmulatorProcess::finish()
{
    if (input_ >= 0) {
        ::close(input_);
        input_ = -1;
    }
    if (pid_ <= 0)
        return -1;
    resume();
    // The emulator ends as soon as its input closes; a sanitizer build on a busy machine may
    // still take seconds for it, so the bound is only a safety net.
    int status = 0;
    pid_t reaped = 0;
    const auto deadline = std::chrono::steady_clock::now() + exitBound;
    while ((reaped = ::waitpid(pid_, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
        ::usleep(10000);
    if (reaped != pid_) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        status = -1;
    }
    pid_ = -1;
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void EmulatorProcess::pause() const
{
    ::kill(pid_, SIGSTOP);
}

void EmulatorProcess::resume() const
{
    ::kill(pid_, SIGCONT);
}
