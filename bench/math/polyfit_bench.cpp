// Times movra::math::polyfit on points read from a file of native doubles (x, y, sigma per
// point) and counts the heap bytes the fit allocates.
//   bench_math_polyfit <points file> <degree> <repetitions>
// Prints one line per repetition ("time_ns <n>"), then "alloc_peak_bytes", "alloc_total_bytes",
// "maxrss_before_kb", "maxrss_after_kb" and "coefficients" (lowest power first, %.17g).
#include "movra/math/polyfit.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace {

std::atomic<std::size_t> live_bytes{0};
std::atomic<std::size_t> peak_bytes{0};
std::atomic<std::size_t> total_bytes{0};

// Every block carries its size in front so that unsized deletes can be counted too.
constexpr std::size_t header = alignof(std::max_align_t);

void* counted_alloc(std::size_t size)
{
    void* block = std::malloc(size + header);
    if (!block)
        throw std::bad_alloc();
    *static_cast<std::size_t*>(block) = size;
    const std::size_t now = live_bytes += size;
    total_bytes += size;
    std::size_t peak = peak_bytes.load();
    while (now > peak && !peak_bytes.compare_exchange_weak(peak, now)) {}
    return static_cast<char*>(block) + header;
}

void counted_free(void* p) noexcept
{
    if (!p)
        return;
    void* block = static_cast<char*>(p) - header;
    live_bytes -= *static_cast<std::size_t*>(block);
    std::free(block);
}

// Peak resident set of this program (VmHWM); getrusage's ru_maxrss would carry the peak of
// the process that started it over the exec.
long maxrss_kb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

} // namespace

void* operator new(std::size_t size)
{
    return counted_alloc(size);
}
void* operator new[](std::size_t size)
{
    return counted_alloc(size);
}
void operator delete(void* p) noexcept
{
    counted_free(p);
}
void operator delete[](void* p) noexcept
{
    counted_free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    counted_free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    counted_free(p);
}

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::cerr << "usage: bench_math_polyfit <points file> <degree> <repetitions>\n";
        return 2;
    }
    const int degree = std::stoi(argv[2]);
    const int repetitions = std::stoi(argv[3]);

    std::ifstream in(argv[1], std::ios::binary);
    std::vector<std::pair<double, double>> points;
    std::vector<double> sigmas;
    double row[3];
    while (in.read(reinterpret_cast<char*>(row), sizeof row)) {
        points.emplace_back(row[0], row[1]);
        sigmas.push_back(row[2]);
    }
    if (points.empty()) {
        std::cerr << "no points in " << argv[1] << "\n";
        return 2;
    }

    const long rss_before = maxrss_kb();
    std::vector<double> coefficients;
    std::size_t fit_peak = 0;
    std::size_t fit_total = 0;
    for (int r = 0; r < repetitions; ++r) {
        const std::size_t base = live_bytes.load();
        peak_bytes = base;
        const std::size_t total_before = total_bytes.load();
        const auto start = std::chrono::steady_clock::now();
        std::vector<double> c = movra::math::polyfit(degree, points, sigmas);
        const auto stop = std::chrono::steady_clock::now();
        fit_peak = peak_bytes.load() - base;
        fit_total = total_bytes.load() - total_before;
        std::printf("time_ns %lld\n",
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(stop - start).count()));
        coefficients = std::move(c);
    }
    const long rss_after = maxrss_kb();

    std::printf("alloc_peak_bytes %zu\nalloc_total_bytes %zu\n", fit_peak, fit_total);
    std::printf("maxrss_before_kb %ld\nmaxrss_after_kb %ld\ncoefficients", rss_before, rss_after);
    for (double c : coefficients)
        std::printf(" %.17g", c);
    std::printf("\n");
    return 0;
}
