// Any bytes parse without fault, and a store read from a file is written back so that it
// reads the same again (values ending in CR excepted: a CR before the line end is dropped).
#include "movra/config/ini_format.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const movra::config::IniSections store = movra::config::parseIni(text);
    for (const auto& section : store)
        for (const auto& entry : section.second)
            if (!entry.second.empty() && entry.second.back() == '\r')
                return 0;
    if (movra::config::parseIni(movra::config::formatIni(store)) != store)
        std::abort();
    return 0;
}
