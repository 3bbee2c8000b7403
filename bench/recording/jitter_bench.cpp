// How closely the recorder keeps its schedule: for every row, the row time dtime minus
// i x interval, in milliseconds (median and 99th percentile over all rows of all runs),
// also taken relative to the first row, which removes the constant lag between the start
// time and the first sample. The recorder is driven against the emulated device on a
// pseudo-terminal (a real read exchange per sample) and against a device without a line,
// whose sample costs no exchange at all.

#include "device/Device.h"
#include "tools/emulator/DeviceDescription.h"
#include "tools/emulator/DeviceModel.h"
#include "tools/emulator/Emulator.h"

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

struct Figures {
    std::vector<double> lag;    // dtime - i x interval, ms
    std::vector<double> jitter; // the same, less that of the first row
};

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[index];
}

// Records `samples` samples into a fresh folder and adds the row figures.
void record(Device& device, int samples, int intervalMs, Figures& figures)
{
    char pattern[] = "/tmp/kvel3-jitter-XXXXXX";
    const boost::filesystem::path base = ::mkdtemp(pattern);
    device.logger.start(base, intervalMs, samples, {":$DEVICE:$SYSTEM:$SERIAL", ":$DEVICE:MEASURE:VOLTAGE", "6"});
    while (device.logger.isActive())
        std::this_thread::sleep_for(std::chrono::milliseconds(20));

    boost::filesystem::path folder = *boost::filesystem::directory_iterator(base);
    std::ifstream in((folder / "0.log").string());
    std::stringstream text;
    text << in.rdbuf();
    const std::string log = text.str();
    static const std::regex row("dtime=\"(\\d+)\\.(\\d{6})\"");
    long long i = 0;
    double first = 0;
    for (std::sregex_iterator it(log.begin(), log.end(), row), end; it != end; ++it, ++i) {
        const long long micro = std::stoll((*it)[1]) * 1000000 + std::stoll((*it)[2]);
        const double lag = static_cast<double>(micro - i * intervalMs * 1000LL) / 1000.0;
        if (i == 0)
            first = lag;
        figures.lag.push_back(lag);
        figures.jitter.push_back(lag - first);
    }
    if (i != samples)
        std::cerr << "expected " << samples << " rows, found " << i << "\n";
    boost::filesystem::remove_all(base);
}

void report(std::ostream& out, const char* peer, const Figures& f)
{
    char line[256];
    std::snprintf(
        line, sizeof line,
        "%-9s rows %5zu  lag median %8.3f ms  p99 %8.3f ms  |  from first row: median %8.3f ms  p99 %8.3f ms\n", peer,
        f.lag.size(), percentile(f.lag, 0.5), percentile(f.lag, 0.99), percentile(f.jitter, 0.5),
        percentile(f.jitter, 0.99));
    out << line << std::flush;
}

// `runs` recordings on the device, each run's figures and then all of them together.
void measure(Device& device, const std::string& peer, int samples, int intervalMs, int runs, std::ostream& out)
{
    Figures figures;
    for (int r = 0; r < runs; ++r) {
        Figures one;
        record(device, samples, intervalMs, one);
        report(out, (peer.substr(0, 4) + "#" + std::to_string(r + 1)).c_str(), one);
        figures.lag.insert(figures.lag.end(), one.lag.begin(), one.lag.end());
        figures.jitter.insert(figures.jitter.end(), one.jitter.begin(), one.jitter.end());
    }
    report(out, peer.c_str(), figures);
}

} // namespace

int main(int argc, char** argv)
{
    const int samples = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int intervalMs = argc > 2 ? std::atoi(argv[2]) : 100;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 3;
    const std::string which = argc > 4 ? argv[4] : "both";

    // The device's trace lines would drown the figures: they go to /dev/null, the figures
    // to the original standard output.
    const int figuresFd = ::dup(1);
    std::FILE* figuresFile = ::fdopen(figuresFd, "w");
    const int devNull = ::open("/dev/null", O_WRONLY);
    ::dup2(devNull, 1);
    ::dup2(devNull, 2);
    std::ostringstream results;

    if (which == "both" || which == "emulator") {
        kvel3emu::Emulator emulator;
        kvel3emu::DeviceModel model(kvel3emu::loadDeviceFile(KVEL3_SOURCE_DIR "/tools/emulator/devices/system.dev"));
        model.attach(emulator);
        emulator.start();
        Device device;
        device.connect(emulator.slavePath());
        if (!device.ensureConnected()) {
            std::fprintf(figuresFile, "the emulated device did not connect\n");
            return 1;
        }
        measure(device, "emulator", samples, intervalMs, runs, results);
        device.disconnect();
        emulator.stop();
    }
    if (which == "both" || which == "instant") {
        Device device; // no line: a sample makes no exchange
        measure(device, "instant", samples, intervalMs, runs, results);
    }
    std::fprintf(figuresFile, "%d samples at %d ms, %d runs\n%s", samples, intervalMs, runs, results.str().c_str());
    std::fclose(figuresFile);
    return 0;
}
