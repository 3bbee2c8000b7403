// kvel3-emulator [--log FILE]
// Plays the measuring device on a pseudo-terminal. The first line on standard output is
// the path of the terminal for the host; serves until standard input closes or the
// process is killed.

#include "Emulator.h"

#include <cstring>
#include <iostream>

#include <unistd.h>

int main(int argc, char** argv)
{
    try {
        kvel3emu::Emulator emulator;
        for (int i = 1; i < argc; ++i) {
            if (std::strcmp(argv[i], "--log") == 0 && i + 1 < argc) {
                emulator.setLogFile(argv[++i]);
            } else {
                std::cerr << "usage: kvel3-emulator [--log FILE]" << std::endl;
                return 2;
            }
        }
        std::cout << emulator.slavePath() << std::endl;
        emulator.run(STDIN_FILENO);
    } catch (const std::exception& e) {
        std::cerr << e.what() << std::endl;
        return 1;
    }
    return 0;
}
