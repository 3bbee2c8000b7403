/*
 * Builds a data-point tree from the device's name table and structure description.
 * `splitNameTable` yields the names that `parseEntry` looks up by index. `decode` starts
 * `parseEntry` at offset 0, and `parseEntry` recurses through each folder's children in pre-order
 * while advancing one shared position. Each item gets a `Data` instance of its kind, space in the
 * decoder's own `banks`, a decimal id from `itemCounter`, and entries in `pathToId` and
 * `idToEntry`.
 */
#include "ConfigurationDecoder.h"

#include "Data.h"
#include "ItemPaths.h"
#include "TreeTrace.h"
#include "typecodes/TypeCodes.h"

#include <iostream>

namespace {

// Chooses the element type by kind. Any kind not listed becomes `Data<double>`.
std::unique_ptr<FolderEntry> makeItem(BankMap& banks, int type, int nameIndex, int bankNumber, unsigned count,
                                      unsigned size, int itemId)
{
    switch (typecode::kindOf(type)) {
    case typecode::kindBool:
        return std::make_unique<Data<bool>>(banks, type, nameIndex, bankNumber, count, size, itemId);
    case typecode::kindInt8:
        return std::make_unique<Data<unsigned char>>(banks, type, nameIndex, bankNumber, count, size, itemId);
    case typecode::kindInt16:
        return std::make_unique<Data<unsigned short>>(banks, type, nameIndex, bankNumber, count, size, itemId);
    case typecode::kindInt32:
        return std::make_unique<Data<unsigned int>>(banks, type, nameIndex, bankNumber, count, size, itemId);
    case typecode::kindInt64:
        return std::make_unique<Data<unsigned long long>>(banks, type, nameIndex, bankNumber, count, size, itemId);
    case typecode::kindFloat:
        return std::make_unique<Data<float>>(banks, type, nameIndex, bankNumber, count, size, itemId);
    default: return std::make_unique<Data<double>>(banks, type, nameIndex, bankNumber, count, size, itemId);
    }
}

} // namespace

std::vector<std::string> splitNameTable(const std::string& data)
{
    std::vector<std::string> names;
    std::size_t position = 0;
    while (position < data.size()) {
        // Each name is one length byte, then that many bytes.
        const std::size_t length = static_cast<unsigned char>(data[position]);
        // `position < data.size()` holds here, so the subtraction cannot wrap. For example,
        // "\x05ab" stops here because 5 exceeds the 2 bytes left, and that entry is dropped.
        if (length > data.size() - position - 1)
            break;
        names.push_back(data.substr(position + 1, length));
        position += 1 + length;
    }
    // Whatever the first entry holds, it is replaced by the root name.
    if (!names.empty())
        names[0] = itempath::rootName;
    return names;
}

ConfigurationDecoder::ConfigurationDecoder(const std::vector<std::string>& names) : names_(names) {}

std::unique_ptr<Folder> ConfigurationDecoder::decode(const std::string& description)
{
    std::size_t position = 0;
    std::unique_ptr<FolderEntry> top = parseEntry(description, position, std::string());
    // A top entry with an unknown type code comes back null and fails here as well.
    if (!top || !top->isFolder())
        throw Malformed("the first entry is not a folder");
    return std::unique_ptr<Folder>(static_cast<Folder*>(top.release()));
}

std::unique_ptr<FolderEntry> ConfigurationDecoder::parseEntry(const std::string& description, std::size_t& position,
                                                              std::string path)
{
    // The first test keeps `size() - 4` from wrapping for descriptions shorter than 4 bytes.
    if (description.size() < 4 || position > description.size() - 4)
        throw Malformed("entry at " + std::to_string(position) + " runs past the end of the description");
    const auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(description[position + i]); };
    const int type = byteAt(0);
    const int nameIndex = byteAt(1);
    const int bankNumber = byteAt(2);
    const unsigned count = byteAt(3);
    position += 4;

    // The type code is checked before the name index, so an unknown entry returns null even when
    // its name index is bad. Position has already moved past its 4 bytes.
    if (type != typecode::folder && typecode::elementWidth(type) == 0)
        return nullptr;
    if (static_cast<std::size_t>(nameIndex) >= names_.size())
        throw Malformed("name index " + std::to_string(nameIndex) + " outside the name table");
    // Paths build up as ":" plus each name from the root down, as in ":root:child".
    path += ':';
    path += names_[static_cast<std::size_t>(nameIndex)];

    try {
        if (type == typecode::folder) {
            if (depth_ >= maxDepth)
                throw Malformed("folders nested deeper than " + std::to_string(maxDepth));
            auto folder = std::make_unique<Folder>(banks, typecode::folder, nameIndex, 0, 0, 0, 0);
            traceFolderDecoded(std::cerr, depth_, names_[static_cast<std::size_t>(nameIndex)]);
            ++depth_;
            // For a folder, the count byte is its number of children, each parsed from the shared
            // position in turn.
            for (unsigned i = 0; i < count; ++i) {
                std::unique_ptr<FolderEntry> child = parseEntry(description, position, path);
                if (!child)
                    throw Malformed("unknown type code in folder " + path);
                // Each child's ownership passes into the folder's `children`.
                folder->children.push_back(child.release());
            }
            --depth_;
            return folder;
        }

        // For an item, the count byte is its element count. For example, 3 elements of width 4
        // take 12 bank bytes.
        const unsigned size = count * typecode::elementWidth(type);
        // `itemCounter` is raised only after the item has been built. Ids run "1", "2" and so on
        // in description order.
        auto item = makeItem(banks, type, nameIndex, bankNumber, count, size, itemCounter + 1);
        ++itemCounter;
        item->requestUpdate();
        const std::string id = std::to_string(itemCounter);
        // A repeated path overwrites the earlier path-to-id entry, but both items remain in
        // `idToEntry`.
        pathToId[path] = id;
        idToEntry[id] = item.get();
        traceItemDecoded(std::cerr, depth_, type, path, count, bankNumber);
        return item;
    } catch (const std::length_error&) {
        throw Malformed("bank " + std::to_string(bankNumber) + " grows past 64 KiB");
    }
}
