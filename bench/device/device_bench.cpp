// Timed driver: full reads of a 2 KiB device over a pseudo-terminal against the emulated
// device, unthrottled and held to 38400 baud, and the memory of a connected device with
// 2,000 items.
//
//   bench_device [runs]     (default 5 runs; medians are printed)
//
// Line limit: 38400 baud at 10 bits a byte is 3,840 bytes/s for both directions together
// (the line is half-duplex, RTS is raised while the host sends).

#include "device/Device.h"
#include "tools/emulator/DeviceModel.h"
#include "tools/emulator/Emulator.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <malloc.h>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

using kvel3emu::DeviceDescription;
using kvel3emu::Node;

constexpr double lineLimit = 3840.0; // bytes/s at 38400 baud

DeviceDescription device(int folders, int itemsPerFolder, std::uint8_t type)
{
    DeviceDescription description;
    description.root.name = "$DEVICE";
    description.partSize = 200;
    for (int f = 0; f < folders; ++f) {
        Node folder;
        folder.name = "F" + std::to_string(f);
        for (int i = 0; i < itemsPerFolder; ++i) {
            Node item;
            item.name = "I" + std::to_string(i);
            item.type = type;
            item.bank = 1;
            item.count = 1;
            folder.children.push_back(item);
        }
        description.root.children.push_back(folder);
    }
    return description;
}

double threadCpuSeconds()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The device's trace lines go to the standard streams; the driver drops them (without
// keeping them on the heap, which the memory figure counts).
class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return c == EOF ? 0 : c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

struct Quiet {
    Quiet() : out(std::cout.rdbuf(&sink)), err(std::cerr.rdbuf(&sink)), log(std::clog.rdbuf(&sink)) {}
    ~Quiet()
    {
        std::cout.rdbuf(out);
        std::cerr.rdbuf(err);
        std::clog.rdbuf(log);
    }
    NullBuffer sink;
    std::streambuf* out;
    std::streambuf* err;
    std::streambuf* log;
};

struct ReadFigures {
    double exchangesPerSecond;
    double payloadBytesPerSecond;
    double lineBytesPerSecond; // request and reply frames as they go on the line
    double cpuMicrosecondsPerExchange;
};

ReadFigures fullReads(int baud, int reads)
{
    kvel3emu::Emulator emulator;
    kvel3emu::DeviceModel model(device(4, 128, 0x30)); // 512 x 4 bytes = 2 KiB
    model.attach(emulator);
    emulator.start();
    auto quiet = std::make_unique<Quiet>();
    auto host = std::make_unique<Device>();
    host->connect(emulator.slavePath());
    if (!host->ensureConnected()) {
        quiet.reset();
        std::cerr << "bench_device: the emulated device did not connect" << std::endl;
        std::exit(1);
    }
    quiet.reset();

    emulator.setThrottle(baud);
    const std::size_t framesBefore = emulator.frameCount();
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = threadCpuSeconds();
    for (int i = 0; i < reads; ++i) {
        host->requestUpdateAll();
        host->handleUpdateRequests();
    }
    const double cpu = threadCpuSeconds() - cpuStart;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    const auto frames = emulator.frames();
    const std::size_t exchanges = frames.size() - framesBefore;
    std::size_t lineBytes = 0;
    for (std::size_t i = framesBefore; i < frames.size(); ++i) {
        // The request as sent, and a reply of 9 framing bytes around the bytes it asked for
        // (stuffing aside: the values read are small numbers).
        const std::size_t ranges = (frames[i].body.size() - 5) / 4;
        std::size_t asked = 0;
        for (std::size_t r = 0; r < ranges; ++r)
            asked += frames[i].body[3 + 4 * r + 3];
        lineBytes += frames[i].wire.size() + asked + 9;
    }
    const double payload = 2048.0 * reads;
    quiet = std::make_unique<Quiet>();
    host.reset();
    emulator.stop();
    quiet.reset();
    return {double(exchanges) / seconds, payload / seconds, double(lineBytes) / seconds, cpu * 1e6 / double(exchanges)};
}

std::size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Heap held by a connected Device with 2,000 items (20 folders of 100 4-byte items).
double connectedMemoryKiB()
{
    kvel3emu::Emulator emulator;
    kvel3emu::DeviceModel model(device(20, 100, 0x30));
    model.attach(emulator);
    emulator.start();
    auto quiet = std::make_unique<Quiet>();
    malloc_trim(0);
    const std::size_t before = heapInUse();
    auto host = std::make_unique<Device>();
    std::size_t after = 0;
    {
        host->connect(emulator.slavePath());
        host->ensureConnected();
    }
    if (host->itemTable().size() != 2000) {
        quiet.reset();
        std::cerr << "bench_device: expected 2000 items, got " << host->itemTable().size() << std::endl;
        std::exit(1);
    }
    after = heapInUse();
    host.reset();
    emulator.stop();
    quiet.reset();
    return double(after - before) / 1024.0;
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    // The adapter-address query reads the system's adapters; the login result does not
    // matter here.
    struct Case {
        const char* name;
        int baud;
        int reads;
    };
    const Case cases[] = {{"unthrottled", 0, 200}, {"38400 baud", 38400, 3}};
    std::printf("full read of a 2 KiB device (21 read frames), medians of %d runs\n", runs);
    std::printf("%-12s %12s %14s %14s %12s %14s\n", "line", "exchanges/s", "payload B/s", "line B/s", "line/limit",
                "CPU us/exch");
    for (const Case& c : cases) {
        std::vector<double> eps, bps, lbps, cpu;
        for (int r = 0; r < runs; ++r) {
            const ReadFigures f = fullReads(c.baud, c.reads);
            eps.push_back(f.exchangesPerSecond);
            bps.push_back(f.payloadBytesPerSecond);
            lbps.push_back(f.lineBytesPerSecond);
            cpu.push_back(f.cpuMicrosecondsPerExchange);
        }
        std::printf("%-12s %12.0f %14.0f %14.0f %12.3f %14.1f\n", c.name, median(eps), median(bps), median(lbps),
                    median(lbps) / lineLimit, median(cpu));
    }
    std::vector<double> memory;
    for (int r = 0; r < runs; ++r)
        memory.push_back(connectedMemoryKiB());
    std::printf("heap of a connected Device with 2000 items: %.1f KiB (median), %.0f bytes an item\n", median(memory),
                median(memory) * 1024.0 / 2000.0);
    return 0;
}
