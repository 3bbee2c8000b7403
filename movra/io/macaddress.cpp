/*
 * Lists the network interfaces under the sysfs class/net folder in sorted name order and copies
 * out the address of the last one that has a device link, a type other than "772" and a
 * well-formed, nonzero address. The output is zeroed first, so finding no such interface leaves
 * zeros.
 */
#include "movra/io/macaddress.h"

#include "movra/logging/trace_line.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

namespace movra {
namespace io {

namespace {

namespace fs = std::filesystem;

bool parseAddress(const std::string& text, std::uint8_t out[6])
{
    unsigned v[6];
    char tail;
    // A character after the sixth group makes sscanf return 7 instead of 6, so any longer text is
    // refused.
    if (std::sscanf(text.c_str(), "%2x:%2x:%2x:%2x:%2x:%2x%c", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &tail) != 6)
        return false;
    for (int i = 0; i < 6; ++i)
        out[i] = static_cast<std::uint8_t>(v[i]);
    return true;
}

std::string firstLine(const fs::path& file)
{
    std::ifstream in(file.string());
    std::string line;
    std::getline(in, line);
    return line;
}

} // namespace

void getMacAddress(std::uint8_t address[6])
{
    std::memset(address, 0, 6);

    const char* root = std::getenv("KVEL3_SYSFS_ROOT");
    const fs::path net = fs::path(root && *root ? root : "/sys") / "class" / "net";

    std::vector<std::string> names;
    std::error_code ec;
    // Any directory error just ends the listing; an unreadable folder leaves no names and ends in
    // the trace line.
    for (fs::directory_iterator it(net, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());

    // Physical adapters are those backed by a device; loopback and virtual interfaces
    // (bridges, tunnels, containers) have none.
    bool found = false;
    for (const std::string& name : names) {
        const fs::path adapter = net / name;
        if (!fs::exists(adapter / "device", ec) || firstLine(adapter / "type") == "772")
            continue;
        std::uint8_t candidate[6];
        if (!parseAddress(firstLine(adapter / "address"), candidate))
            continue;
        if (std::all_of(candidate, candidate + 6, [](std::uint8_t b) { return b == 0; }))
            continue;
        // Later names overwrite earlier matches, so the sort makes the result the last match in
        // byte order of names.
        std::memcpy(address, candidate, 6);
        found = true;
    }
    if (!found)
        movra::logging::traceLine(std::cout, "getMacAddress() - no network adapter found");
}

} // namespace io
} // namespace movra
