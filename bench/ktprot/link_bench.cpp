// Host cost of one link exchange (a read of 100 bytes) against the device emulator on a
// pseudo-terminal, beside the bare line cost of the same bytes without the link. Each runs
// unthrottled (argument 0) and with the emulator holding the line to the real rate (the
// argument, in baud; 10 bits a byte).
//
// Counters per exchange: host_cpu_us (getrusage of the host thread) and allocs (calls of
// global operator new on the host thread, which must stay 0). Throttled runs also report
// line_fraction: the line time of the bytes exchanged (request and reply frames as sent,
// framing, CRC and stuffing included) over the wall time, so 1 is the line's limit.
//
//   bench/ktprot/run.sh, or
//   bench_ktprot_link --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include "ktprot/Protocol.h"
#include "movra/io/serialinterface.h"
#include "tests/support/CountingNew.h"
#include "tests/support/LinkFrames.h"
#include "tools/emulator/Emulator.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>

#include <sys/resource.h>

using alloccount::allocations;
using alloccount::counting;

namespace {

constexpr std::uint8_t readLength = 100;
constexpr int realBaud = 38400;
constexpr double bitsPerByte = 10; // start, eight data bits, stop
constexpr std::uint8_t dle = 0x10;
constexpr std::size_t framingBytes = 4; // DLE STX ... DLE ETX

// Bytes on the line for a frame of this unstuffed body: the framing, the body and a stuffing
// byte after every DLE in it.
std::size_t wireLength(const std::uint8_t* body, std::size_t length)
{
    return framingBytes + length + static_cast<std::size_t>(std::count(body, body + length, dle));
}

// One emulator for the whole run; it answers a read of ranges with the bytes asked for.
kvel3emu::Emulator& emulator()
{
    static kvel3emu::Emulator* instance = [] {
        auto* e = new kvel3emu::Emulator;
        e->setHandler(0x40, [](const kvel3emu::Request& r) {
            kvel3emu::Bytes data;
            for (std::size_t i = 3; i < r.payload.size(); i += 4)
                data.insert(data.end(), r.payload[i], 0x5A);
            return kvel3emu::Reply{0x41, data};
        });
        e->start();
        return e;
    }();
    return *instance;
}

double threadCpuMicros()
{
    rusage usage;
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_utime.tv_sec * 1e6 + usage.ru_utime.tv_usec + usage.ru_stime.tv_sec * 1e6 + usage.ru_stime.tv_usec;
}

// Runs the exchange once per iteration and reports the host thread's CPU time and its
// allocations per exchange.
// Runs the exchange once per iteration and reports the host thread's CPU time and its
// allocations per exchange. `exchange` returns the bytes that went over the line, 0 on failure.
// state.range(0) is the baud rate the emulator holds the line to, 0 for none.
template <typename Exchange>
void measure(benchmark::State& state, Exchange exchange)
{
    const int baud = static_cast<int>(state.range(0));
    emulator().setThrottle(baud);
    long exchanges = 0;
    double lineBytes = 0;
    allocations = 0;
    const double cpuStart = threadCpuMicros();
    const auto wallStart = std::chrono::steady_clock::now();
    for (auto _ : state) {
        counting = true;
        const std::size_t bytes = exchange();
        counting = false;
        if (bytes == 0) {
            state.SkipWithError("exchange failed");
            return;
        }
        lineBytes += static_cast<double>(bytes);
        ++exchanges;
    }
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wallStart;
    const double cpu = threadCpuMicros() - cpuStart;
    state.counters["host_cpu_us"] = benchmark::Counter(cpu / static_cast<double>(exchanges));
    state.counters["allocs"] = benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(exchanges));
    if (baud > 0)
        state.counters["line_fraction"] = benchmark::Counter(lineBytes * bitsPerByte / baud / wall.count());
}

void putReadRequest(Protocol& link)
{
    link.beginFrame();
    link.putByte(0x40);
    link.putByte(1);
    link.putByte(0x00);
    link.putByte(0x20);
    link.putByte(readLength);
    link.endFrame();
}

void BM_LinkRead100(benchmark::State& state)
{
    Protocol link(movra::io::serialInterface::createByName(emulator().slavePath()));
    putReadRequest(link);
    link.doTxRx(1000, 3); // warm-up
    measure(state, [&]() -> std::size_t {
        putReadRequest(link);
        if (link.doTxRx(1000, 3) != 0 || link.replyCode() != 0x41 || link.replyPayloadLength() != readLength)
            return 0;
        return static_cast<std::size_t>(link.transmitLength()) +
               wireLength(link.receivedFrame(), static_cast<std::size_t>(link.receivedLength()));
    });
}
BENCHMARK(BM_LinkRead100)->Arg(0)->Arg(realBaud)->UseRealTime();

// The peer: the same request bytes written and the same reply bytes read on the same
// line, with no framing, CRC or state machine on the host.
void BM_BareLineRead100(benchmark::State& state)
{
    std::unique_ptr<movra::io::serialInterface> line(movra::io::serialInterface::createByName(emulator().slavePath()));
    kvel3emu::Bytes body = {0x01, 0xFF, 0x40, 1, 0x00, 0x20, readLength};
    const std::uint16_t crc = kvel3emu::crc16(body.data(), body.size());
    body.push_back(static_cast<std::uint8_t>(crc));
    body.push_back(static_cast<std::uint8_t>(crc >> 8));
    const kvel3emu::Bytes request = kvel3emu::encodeFrame(body);
    const int replyLength = static_cast<int>(
        kvel3emu::encodeFrame(kvel3emu::replyBody(0x01, 0x41, kvel3emu::Bytes(readLength, 0x5A))).size());
    std::uint8_t reply[4096];

    measure(state, [&]() -> std::size_t {
        line->send(request.data(), static_cast<std::uint32_t>(request.size()));
        int total = 0;
        int timeout = 1000;
        while (total < replyLength && timeout > 0)
            total += line->receive(reply + total, sizeof reply - static_cast<std::uint32_t>(total), timeout, 1);
        return total == replyLength ? request.size() + static_cast<std::size_t>(replyLength) : 0;
    });
}
BENCHMARK(BM_BareLineRead100)->Arg(0)->Arg(realBaud)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
