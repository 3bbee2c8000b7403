// kvel3-emulator [--log FILE] [--device FILE] [--throttle BAUD] [--late MS]
// Plays the measuring device on a pseudo-terminal: the sample device, or the one a device
// file describes (format in DeviceDescription.h). The first line on standard output is the
// path of the terminal for the host; serves until standard input closes or the process is
// killed. --throttle holds the line to a baud rate; --late makes every reply leave MS
// milliseconds late, as from a slow device.

#include "DeviceModel.h"
#include "Emulator.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>

#include <unistd.h>

int main(int argc, char** argv)
{
    try {
        kvel3emu::Emulator emulator;
        kvel3emu::DeviceDescription device = kvel3emu::sampleDevice();
        for (int i = 1; i < argc; ++i) {
            if (std::strcmp(argv[i], "--log") == 0 && i + 1 < argc) {
                emulator.setLogFile(argv[++i]);
            } else if (std::strcmp(argv[i], "--device") == 0 && i + 1 < argc) {
                device = kvel3emu::loadDeviceFile(argv[++i]);
            } else if (std::strcmp(argv[i], "--throttle") == 0 && i + 1 < argc) {
                emulator.setThrottle(std::atoi(argv[++i]));
            } else if (std::strcmp(argv[i], "--late") == 0 && i + 1 < argc) {
                emulator.setReplyDelay(std::chrono::milliseconds(std::atoi(argv[++i])));
            } else {
                std::cerr << "usage: kvel3-emulator [--log FILE] [--device FILE] [--throttle BAUD] [--late MS]"
                          << std::endl;
                return 2;
            }
        }
        kvel3emu::DeviceModel model(device);
        model.attach(emulator);
        std::cout << emulator.slavePath() << std::endl;
        emulator.run(STDIN_FILENO);
    } catch (const std::exception& e) {
        std::cerr << e.what() << std::endl;
        return 1;
    }
    return 0;
}
