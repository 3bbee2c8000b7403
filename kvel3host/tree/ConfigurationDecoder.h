#pragma once

#include "Bank.h"
#include "Folder.h"

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// Splits the device's name table into names: each entry is a length byte and that many
// bytes; entry 0 is always "$DEVICE"; an entry that runs past the data is dropped.
std::vector<std::string> splitNameTable(const std::string& data);

// Decodes the device's structure description (4 bytes a node, in pre-order: type code, name
// index, bank number, count) into a data-point tree with its own bank images and lookup
// tables. Nothing of a device is touched, so a description that turns out malformed leaves
// no half-built tables behind; on success the caller takes the results over whole.
class ConfigurationDecoder {
public:
    // Nesting deeper than this is taken for a malformed description.
    static constexpr int maxDepth = 64;

    struct Malformed : std::runtime_error {
        using std::runtime_error::runtime_error;
    };

    explicit ConfigurationDecoder(const std::vector<std::string>& names);

    // Decodes the whole tree from position 0. Throws Malformed for a truncated entry, a name
    // index outside the name table, a type code that gives no node, a first entry that is
    // not a folder, nesting deeper than maxDepth, or a bank that outgrows 64 KiB. Entry
    // trace lines go to standard error.
    std::unique_ptr<Folder> decode(const std::string& description);

    // Decodes one node at position (advanced past it and its subtree); path is the parent's.
    // Returns null for a type code that gives no node.
    std::unique_ptr<FolderEntry> parseEntry(const std::string& description, std::size_t& position, std::string path);

    BankMap banks;
    std::map<std::string, std::string> pathToId;
    std::map<std::string, FolderEntry*> idToEntry;
    int itemCounter = 0;

private:
    const std::vector<std::string>& names_;
    int depth_ = 0;
};
