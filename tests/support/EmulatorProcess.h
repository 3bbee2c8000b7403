#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

// The device emulator program serving a pseudo-terminal, run as a child process. It ends
// when its standard input closes, which the destructor does.
class EmulatorProcess {
public:
    // $KVEL3_BUILD_DIR/tools/emulator/kvel3-emulator
    static std::string binary();

    // Starts the program with these arguments and waits for the terminal's path.
    explicit EmulatorProcess(const std::vector<std::string>& arguments = {});
    ~EmulatorProcess();
    EmulatorProcess(const EmulatorProcess&) = delete;
    EmulatorProcess& operator=(const EmulatorProcess&) = delete;

    // The terminal the host opens as its serial port.
    const std::string& path() const { return path_; }

    // The device falls silent (the process is stopped) and answers again.
    void pause() const;
    void resume() const;

    // Closes the standard input and waits for the end (kills the process after 5 s): the exit
    // code, or -1 when the process had to be killed or was ended by a signal.
    int finish();

private:
    pid_t pid_ = -1;
    int input_ = -1;
    std::string path_;
};
