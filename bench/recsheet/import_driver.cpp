// Imports the zdat document named on the command line into a fresh session, with displays
// that show nothing, and prints one line: rows, values, the resident set before the import
// and the process's peak resident set after it (both in kB, from /proc/self/status), and the
// seconds of the import call. With --again it then empties the session, imports the document
// once more, and prints the seconds of that call as a last figure: the import's own work once
// the process has used that much memory before (the heap keeps what the first session freed;
// the session's large stores are mapped anew, from pages the system has just had back).
#include "recsheet/core/Converter.h"
#include "recsheet/core/Interfaces.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

namespace {

class Silent : public MessageLog, public ModelProgress, public Questions {
public:
    void log(const std::string&) override {}
    void setStatus(const std::string&) override {}
    void clearLog() override {}
    void start(const std::string&) override {}
    void finish() override {}
    void processEvents() override {}
    bool aborted() const override { return false; }
    void pause(int) override {}
    void tell(const std::string&, const std::string&) override {}
    bool askYesNo(const std::string&, const std::string&) override { return false; }

protected:
    void render() override {}
};

long statusKb(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t length = std::strlen(key);
    while (std::getline(status, line))
        if (line.compare(0, length, key) == 0)
            return std::stol(line.substr(length));
    return 0;
}

double timedImport(Converter& converter, const char* fileName)
{
    const auto start = std::chrono::steady_clock::now();
    converter.importZdatFile(fileName);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    const bool again = argc == 3 && std::strcmp(argv[2], "--again") == 0;
    if (argc != 2 && !again) {
        std::cerr << "usage: bench_recsheet_import DOCUMENT.zdat [--again]\n";
        return 2;
    }
    Silent silent;
    Converter converter(silent, silent, silent, true);
    const long before = statusKb("VmRSS:");
    try {
        const double first = timedImport(converter, argv[1]);
        std::size_t values = 0;
        for (const auto& row : converter.dpSession.rows)
            values += row.second.size();
        const std::size_t rows = converter.dpSession.rows.size();
        const long peak = statusKb("VmHWM:");
        std::printf("%zu %zu %ld %ld %.6f", rows, values, before, peak, first);
        if (again) {
            converter.dpSession = DpSession();
            std::printf(" %.6f", timedImport(converter, argv[1]));
        }
        std::printf("\n");
    } catch (const std::string& error) {
        std::cerr << error << '\n';
        return 1;
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
    return 0;
}
