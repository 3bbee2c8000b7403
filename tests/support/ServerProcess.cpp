/*
 * Runs a program through posix_spawn with stdin from /dev/null and stdout and stderr truncated
 * into files, and notices its end through non-blocking waitpid. running records the end in ended_
 * and status_, and wait, waitForError and the destructor build on it, so a reaped pid is not
 * waited on again. Output is read back from the files, during or after the run.
 */
#include "ServerProcess.h"

#include <boost/filesystem/operations.hpp>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string readWhole(const boost::filesystem::path& file)
{
    std::ifstream in(file.string(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string buildDir()
{
    const char* dir = std::getenv("KVEL3_BUILD_DIR");
    if (dir == nullptr || *dir == '\0')
        throw std::runtime_error("KVEL3_BUILD_DIR is not set");
    return dir;
}

// Polling interval while waiting for a process or its output.
constexpr std::chrono::milliseconds pollInterval(10);

} // namespace

std::string ServerProcess::serverBinary()
{
    return buildDir() + "/kvel3host/kvel3host";
}

std::string ServerProcess::probeBinary()
{
    return buildDir() + "/tests/host/kvel3host_restart_probe";
}

ServerProcess::ServerProcess(const std::string& program, const std::vector<std::string>& arguments,
                             const std::map<std::string, std::string>& env, const boost::filesystem::path& outputDir)
    : out_(outputDir / "stdout.txt"), err_(outputDir / "stderr.txt")
{
    std::vector<std::string> argStrings{program};
    argStrings.insert(argStrings.end(), arguments.begin(), arguments.end());
    // The environment starts empty: only PATH, the sanitizer options and env reach the child. env
    // comes last, so a name it shares with those appears twice.
    std::vector<std::string> envStrings;
    if (const char* path = std::getenv("PATH"))
        envStrings.push_back(std::string("PATH=") + path);
    // Sanitizer settings of the test run apply to the server as well.
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS", "LSAN_OPTIONS"}) {
        if (const char* value = std::getenv(name))
            envStrings.push_back(std::string(name) + "=" + value);
    }
    for (const auto& [name, value] : env)
        envStrings.push_back(name + "=" + value);

    std::vector<char*> argv;
    for (std::string& a : argStrings)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : envStrings)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // posix_spawn does no PATH search, so program must be a path, as serverBinary and probeBinary
    // give.
    const int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        throw std::runtime_error("cannot start " + program);
}

ServerProcess::~ServerProcess()
{
    // running reaps a child that has just ended, so only a live process is killed, and the
    // blocking waitpid returns soon after SIGKILL.
    if (running()) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status_, 0);
    }
}

void ServerProcess::signal(int number) const
{
    ::kill(pid_, number);
}

bool ServerProcess::running()
{
    if (ended_)
        return false;
    const pid_t got = ::waitpid(pid_, &status_, WNOHANG);
    // ECHILD means nothing is left to wait for. Counting it as ended keeps callers from polling
    // forever.
    if (got == pid_ || (got < 0 && errno == ECHILD))
        ended_ = true;
    return !ended_;
}

int ServerProcess::wait(std::chrono::seconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(pollInterval);
    // Checked again after the loop, since the process may have ended during the last sleep.
    // Otherwise it is killed and reaped, and -1 is returned.
    if (running()) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status_, 0);
        ended_ = true;
        return -1;
    }
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

std::string ServerProcess::standardOutput() const
{
    return readWhole(out_);
}

std::string ServerProcess::standardError() const
{
    return readWhole(err_);
}

bool ServerProcess::waitForError(const std::string& text, int count, std::chrono::seconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // running is asked before the file is read, so output written just before the end still
        // counts when the process is then seen as ended.
        const bool alive = running();
        if (countOf(standardError(), text) >= count)
            return true;
        if (!alive || std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(pollInterval);
    }
}

int countOf(const std::string& haystack, const std::string& text)
{
    int count = 0;
    // Each search resumes after the previous match, so matches do not overlap: 'aa' in 'aaaa'
    // counts 2.
    for (std::size_t at = haystack.find(text); at != std::string::npos; at = haystack.find(text, at + text.size()))
        ++count;
    return count;
}

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    // A last line without '\n' is kept, and 'a\n\nb' yields three lines, the middle one empty.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}
