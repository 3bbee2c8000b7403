// The device's name table and structure description as a device might send them: the
// decoding must end in a tree or in ConfigurationDecoder::Malformed, never read past the
// data, and every item it registers must lie in its bank.
//
// Input: one byte n, then n bytes of name table, then the structure description.

#include "tree/ConfigurationDecoder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>

namespace {

struct Silence {
    Silence() { std::cerr.setstate(std::ios::badbit); }
} silence;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t nameBytes = std::min<std::size_t>(data[0], size - 1);
    const std::string names(reinterpret_cast<const char*>(data + 1), nameBytes);
    const std::string description(reinterpret_cast<const char*>(data + 1 + nameBytes), size - 1 - nameBytes);

    const std::vector<std::string> table = splitNameTable(names);
    ConfigurationDecoder decoder(table);
    try {
        std::unique_ptr<Folder> root = decoder.decode(description);
        if (!root)
            std::abort();
        for (const auto& entry : decoder.idToEntry) {
            const FolderEntry* item = entry.second;
            if (item->offset + item->size > item->bank->data().size())
                std::abort();
            (void)item->getValueString();
        }
        root->requestUpdate();
    } catch (const ConfigurationDecoder::Malformed&) {}
    return 0;
}
