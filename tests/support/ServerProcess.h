#pragma once

#include <boost/filesystem/path.hpp>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include <sys/types.h>

// One run of a server binary with its own environment and its standard output and error in
// files, so that a test can read them while the server runs and after it has ended.
class ServerProcess {
public:
    // The server binary of this build ($KVEL3_BUILD_DIR/kvel3host/kvel3host) and the restart
    // probe built next to this test.
    static std::string serverBinary();
    static std::string probeBinary();

    // Starts program with the arguments after the program path. Only the variables in env
    // (and PATH) make up its environment. Output files go to outputDir.
    ServerProcess(const std::string& program, const std::vector<std::string>& arguments,
                  const std::map<std::string, std::string>& env, const boost::filesystem::path& outputDir);
    // Kills the process if it still runs.
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    void signal(int number) const;
    pid_t pid() const { return pid_; }
    // The exit code, after waiting up to timeout for the end; -1 when the process did not end
    // (it is killed then) or was ended by a signal.
    int wait(std::chrono::seconds timeout = std::chrono::seconds(60));
    bool running();

    std::string standardOutput() const;
    std::string standardError() const;

    // Waits until the standard error holds text count times or the process has ended; true
    // when it does.
    bool waitForError(const std::string& text, int count = 1, std::chrono::seconds timeout = std::chrono::seconds(60));

private:
    pid_t pid_ = -1;
    int status_ = 0;
    bool ended_ = false;
    boost::filesystem::path out_;
    boost::filesystem::path err_;
};

// How often text occurs in haystack.
int countOf(const std::string& haystack, const std::string& text);
// The lines of text without their line ends.
std::vector<std::string> linesOf(const std::string& text);
