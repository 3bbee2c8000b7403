// faulty_device --device FILE [--throttle BAUD] [--drop-every MS] [--corrupt-every MS]
//               [--silence-every MS] [--silence-count N]
// The emulated device of a device file on a pseudo-terminal, like the emulator program, but
// spoiling replies now and then: every --drop-every milliseconds the next reply is lost, every
// --corrupt-every milliseconds the next one arrives with a bad CRC, and every --silence-every
// milliseconds the device ignores the next --silence-count requests (enough of them make the
// host give the link up). Prints the terminal's path and serves until standard input closes.

#include "tools/emulator/DeviceModel.h"
#include "tools/emulator/Emulator.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <thread>

#include <unistd.h>

namespace {

// Injects count faults of the kind every period until told to stop.
void spoil(kvel3emu::Emulator& emulator, kvel3emu::Fault fault, int periodMs, int count, const std::atomic<bool>& stop)
{
    if (periodMs <= 0)
        return;
    while (!stop) {
        for (int waited = 0; waited < periodMs && !stop; waited += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!stop)
            emulator.inject(fault, count);
    }
}

} // namespace

int main(int argc, char** argv)
{
    std::string deviceFile;
    int baud = 0;
    int dropMs = 0;
    int corruptMs = 0;
    int silenceMs = 0;
    int silenceCount = 8;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--device") == 0) {
            deviceFile = argv[i + 1];
        } else if (std::strcmp(argv[i], "--throttle") == 0) {
            baud = std::atoi(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--drop-every") == 0) {
            dropMs = std::atoi(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--corrupt-every") == 0) {
            corruptMs = std::atoi(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--silence-every") == 0) {
            silenceMs = std::atoi(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--silence-count") == 0) {
            silenceCount = std::atoi(argv[i + 1]);
        } else {
            std::cerr << "unknown argument " << argv[i] << std::endl;
            return 2;
        }
    }
    if (deviceFile.empty()) {
        std::cerr << "usage: faulty_device --device FILE [--throttle BAUD] [--drop-every MS] [--corrupt-every MS]"
                     " [--silence-every MS] [--silence-count N]"
                  << std::endl;
        return 2;
    }
    try {
        kvel3emu::Emulator emulator;
        kvel3emu::DeviceModel model(kvel3emu::loadDeviceFile(deviceFile));
        model.attach(emulator);
        emulator.setThrottle(baud);
        std::atomic<bool> stop{false};
        std::thread drops(spoil, std::ref(emulator), kvel3emu::Fault::drop, dropMs, 1, std::cref(stop));
        std::thread corruptions(spoil, std::ref(emulator), kvel3emu::Fault::corrupt, corruptMs, 1, std::cref(stop));
        std::thread silences(spoil, std::ref(emulator), kvel3emu::Fault::silence, silenceMs, silenceCount,
                             std::cref(stop));
        std::cout << emulator.slavePath() << std::endl;
        emulator.run(STDIN_FILENO);
        stop = true;
        drops.join();
        corruptions.join();
        silences.join();
    } catch (const std::exception& e) {
        std::cerr << e.what() << std::endl;
        return 1;
    }
    return 0;
}
