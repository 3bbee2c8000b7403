// Export of a day-long recording at 1 s with 10 items (48 log files of 30 minutes, about
// 6 MB) to /dev/null, against `cat` of the folder's files to /dev/null. Each run is a
// fresh process, timed from the outside, with its peak resident set taken from wait4.
// A second export of the first log file alone shows that memory does not grow with the
// size of the recording.
//
//   bench_documents_export [runs=7]
#include "documents/MeasurementExport.h"

#include "movra/xml/node.h"
#include "movra/xml/oxmlstream.h"

#include <boost/filesystem.hpp>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace fs = boost::filesystem;

namespace {

constexpr int items = 10;
constexpr int files = 48;
constexpr int rowsPerFile = 1800;

void writeFile(const fs::path& file, const std::string& text)
{
    std::ofstream(file.string(), std::ios::binary) << text;
}

// The folder as the recorder leaves it; returns its size in bytes.
std::uintmax_t makeRecording(const fs::path& folder)
{
    fs::create_directory(folder);
    writeFile(folder / "measurement.xml", "<?xml version=\"1.0\"?>\n<measurement time=\"2024-03-05T09:30:12Z\" "
                                          "localtime=\"2024-03-05T10:30:12\" interval=\"1000\" samples=\"86400\"/>\n");
    std::string structure = "<?xml version=\"1.0\"?>\n<structure>\n  <folder name=\"$DEVICE\">\n";
    std::string header = "<?xml version=\"1.0\"?><samples>\n";
    for (int i = 0; i < items; ++i) {
        const std::string name = "$CH" + std::to_string(i);
        char linkid[16];
        std::snprintf(linkid, sizeof linkid, "0x%08x", 0x30000 + 8 * i);
        structure += "    <data name=\"" + name + "\" type=\"0x61\" bank=\"3\" size=\"8\" id=\"" +
                     std::to_string(20 + i) + "\" linkid=\"" + linkid + "\">\n      1.5\n    </data>\n";
        header += "<value path=\":$DEVICE:" + name + "\"/>\n";
    }
    structure += "  </folder>\n</structure>\n";
    writeFile(folder / "structure.xml", structure);
    unsigned seed = 12345;
    char row[512];
    for (int f = 0; f < files; ++f) {
        std::string log = header;
        for (int r = 0; r < rowsPerFile; ++r) {
            const long us = (static_cast<long>(f) * rowsPerFile + r) * 1000000L + 137 + r % 900;
            int n = std::snprintf(row, sizeof row, "<row dtime=\"%07ld.%06ld\">", us / 1000000, us % 1000000);
            for (int v = 0; v < items; ++v) {
                seed = seed * 1103515245u + 12345u;
                const unsigned value = (seed >> 8) % 1000;
                if (v % 2)
                    n += std::snprintf(row + n, sizeof row - n, " %u", value);
                else
                    n += std::snprintf(row + n, sizeof row - n, v ? " %.3g" : "%.3g", value / 10.0);
            }
            n += std::snprintf(row + n, sizeof row - n, "</row>\n");
            log.append(row, static_cast<std::size_t>(n));
        }
        writeFile(folder / (std::to_string(f) + ".log"), log + "</samples>");
    }
    writeFile(folder / "summary.xml",
              "<?xml version=\"1.0\"?>\n<summary interval=\"1000\" samples=\"86400\" serial=\"123456\"/>\n");
    std::uintmax_t total = 0;
    for (fs::directory_iterator it(folder), end; it != end; ++it)
        total += fs::file_size(it->path());
    return total;
}

// The `.zdat` document of the folder, as the measurement service sends it, to a file.
int exportTo(const char* folder, const char* target)
{
    std::ofstream sink(target, std::ios::binary);
    movra::xml::oxmlstream out(sink, true);
    out.writeDeclaration(movra::xml::document());
    out.writeStartTag(movra::xml::tag("zdat"));
    out.writeAttribute(movra::xml::attribute("version", "2.1"));
    exportMeasurement(out, folder);
    out.writeEndTag();
    out.writeEndDocument();
    return sink ? 0 : 1;
}

struct Run {
    double seconds;
    long peakKb;
};

Run runProcess(const std::vector<std::string>& argv, const char* output)
{
    std::fflush(stdout);
    const auto begin = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (output) {
            std::FILE* out = std::freopen(output, "wb", stdout);
            if (!out)
                _exit(126);
        }
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", argv[0].c_str());
        std::exit(1);
    }
    return {seconds, usage.ru_maxrss};
}

template <typename T>
T median(std::vector<T> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == "--export")
        return exportTo(argv[2], argv[3]);

    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const fs::path scratch = fs::temp_directory_path() / fs::unique_path("kvel3-export-bench-%%%%%%%%");
    fs::create_directories(scratch);
    const fs::path day = scratch / "20240305T103012";
    const fs::path hour = scratch / "20240306T103012";
    const std::uintmax_t daySize = makeRecording(day);
    // The same folder with one log file only.
    fs::create_directory(hour);
    for (const char* name : {"measurement.xml", "structure.xml", "0.log", "summary.xml"})
        fs::copy_file(day / name, hour / name);

    const std::string self = fs::canonical("/proc/self/exe").string();
    std::vector<std::string> cat = {"cat", (day / "measurement.xml").string(), (day / "structure.xml").string()};
    for (int f = 0; f < files; ++f)
        cat.push_back((day / (std::to_string(f) + ".log")).string());
    cat.push_back((day / "summary.xml").string());

    // Warm the page cache, and check the document once.
    runProcess({self, "--export", day.string(), (scratch / "day.zdat").string()}, nullptr);
    std::printf("recording: %d files, %.2f MB; exported document %.2f MB\n", files + 3, daySize / 1e6,
                fs::file_size(scratch / "day.zdat") / 1e6);

    std::vector<double> exportTime, catTime, ratio;
    std::vector<long> exportPeak, catPeak, hourPeak;
    for (int i = 0; i < runs; ++i) {
        const Run e = runProcess({self, "--export", day.string(), "/dev/null"}, nullptr);
        const Run c = runProcess(cat, "/dev/null");
        const Run h = runProcess({self, "--export", hour.string(), "/dev/null"}, nullptr);
        exportTime.push_back(e.seconds);
        catTime.push_back(c.seconds);
        ratio.push_back(e.seconds / c.seconds);
        exportPeak.push_back(e.peakKb);
        catPeak.push_back(c.peakKb);
        hourPeak.push_back(h.peakKb);
        std::printf("run %d: export %.1f ms (%.1f MB/s, peak %ld kB), cat %.1f ms (peak %ld kB), "
                    "export of one file peak %ld kB\n",
                    i + 1, e.seconds * 1e3, daySize / e.seconds / 1e6, e.peakKb, c.seconds * 1e3, c.peakKb, h.peakKb);
    }
    std::printf("median over %d runs: export %.1f ms, cat %.1f ms, ratio export/cat %.1f\n", runs,
                median(exportTime) * 1e3, median(catTime) * 1e3, median(ratio));
    std::printf("median peak resident set: export of the day %ld kB, of one file %ld kB, cat %ld kB (ratio %.2f)\n",
                median(exportPeak), median(hourPeak), median(catPeak),
                static_cast<double>(median(exportPeak)) / median(catPeak));
    fs::remove_all(scratch);
    return 0;
}
