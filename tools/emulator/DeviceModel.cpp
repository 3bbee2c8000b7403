/*
 * The constructor walks the description tree once and builds the name table, the structure table,
 * the item places and the initial bank images; attach then routes table-part, identification,
 * range read and range write requests to the model. Every public method and every handler takes
 * mutex_, so the emulator's serving thread and test code can call in at the same time. readByte,
 * writeByte and isReadOnly expect the caller to hold that lock. Reads and writes meet the login
 * registers in banks 4 and 5 before any bank image.
 */
#include "DeviceModel.h"

#include <algorithm>
#include <stdexcept>

namespace kvel3emu {

namespace {

// readByte and writeByte test these registers before looking at any bank image, so they hide
// whatever items sit at the same addresses.
constexpr int loginBank = 5;
constexpr unsigned statusAddress = 8;
constexpr int hostKeyBank = 4;
constexpr unsigned keyLength = 8;

} // namespace

DeviceModel::DeviceModel(const DeviceDescription& description) : description_(description)
{
    // The map lives only for the walk; each distinct name gets one entry, so nodes with the same
    // name share one name-table index.
    std::map<std::string, std::uint8_t> index;
    // The root's parent path is empty, so every path starts with ":", as in ":$DEVICE:SYS:NAME".
    layOut(description_.root, std::string(), index);
}

void DeviceModel::layOut(const Node& node, const std::string& parentPath, std::map<std::string, std::uint8_t>& index)
{
    auto found = index.find(node.name);
    if (found == index.end()) {
        // The check runs before inserting: once 256 names hold indexes 0 to 255, the next new name
        // has no byte index left.
        if (index.size() > 0xFF)
            throw std::runtime_error("emulated device: more than 256 names");
        // The index is the map size before insertion, so the first name gets 0, the second 1, and
        // so on.
        found = index.emplace(node.name, static_cast<std::uint8_t>(index.size())).first;
        // The entry is a length byte capped at 255 followed by that many characters, e.g. "SYS"
        // becomes 03 'S' 'Y' 'S'.
        names_.push_back(static_cast<std::uint8_t>(std::min<std::size_t>(node.name.size(), 0xFF)));
        names_.insert(names_.end(), node.name.begin(), node.name.begin() + names_.back());
    }
    const std::string path = parentPath + ":" + node.name;
    if (node.isFolder()) {
        // A folder record is FF, its name index, 0 and its child count; the children's records
        // follow it in pre-order.
        structure_.insert(structure_.end(), {0xFF, found->second, 0, static_cast<std::uint8_t>(node.children.size())});
        for (const Node& child : node.children)
            layOut(child, path, index);
        return;
    }
    // An item record is type, name index, bank and count, e.g. 11 02 03 10 for a 16-element 0x11
    // item named by entry 2 in bank 3.
    structure_.insert(structure_.end(), {node.type, found->second, node.bank, node.count});
    // operator[] starts an unseen bank at 0; each item goes at the bank's current end, so items
    // pack from address 0 in walk order.
    const unsigned address = bankSizes_[node.bank];
    if (address + node.size() > 0x10000)
        throw std::runtime_error("emulated device: bank " + std::to_string(node.bank) + " past 64 KiB");
    bankSizes_[node.bank] = address + node.size();
    places_[path] = Place{node.bank, address, node.size()};
    Bytes& bank = banks_[node.bank];
    // resize keeps the bytes of earlier items and zero-fills the rest of the 64 KiB image.
    bank.resize(0x10000);
    std::copy(node.initial.begin(), node.initial.end(), bank.begin() + address);
}

void DeviceModel::attach(Emulator& emulator)
{
    // Each table handler gets a copy taken under the lock; a malformed part request is answered
    // with last + 1 (0x23 or 0x13).
    emulator.setHandler(0x20, [this](const Request& r) { return tablePart(nameTable(), 0x21, 0x22, r); });
    emulator.setHandler(0x10, [this](const Request& r) { return tablePart(structure(), 0x11, 0x12, r); });
    emulator.setHandler(0x30, [](const Request&) { return Reply{0x31, Bytes{'K', 'V', 'E', 'L', 0}}; });
    emulator.setHandler(0x40, [this](const Request& r) { return readRanges(r); });
    emulator.setHandler(0x50, [this](const Request& r) { return writeRanges(r); });
}

Bytes DeviceModel::nameTable() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return names_;
}

Bytes DeviceModel::structure() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return structure_;
}

void DeviceModel::setNameTable(const Bytes& table)
{
    std::lock_guard<std::mutex> lock(mutex_);
    names_ = table;
}

void DeviceModel::setStructure(const Bytes& table)
{
    std::lock_guard<std::mutex> lock(mutex_);
    structure_ = table;
}

void DeviceModel::setPartSize(std::size_t size)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // A part size of 0 would make every part empty and never reach the table's end, so the size is
    // kept at 1 or more.
    description_.partSize = std::max<std::size_t>(size, 1);
}

void DeviceModel::setEndlessParts(bool endless)
{
    std::lock_guard<std::mutex> lock(mutex_);
    endless_ = endless;
}

void DeviceModel::setReadReplyAdjust(int bytes)
{
    std::lock_guard<std::mutex> lock(mutex_);
    readAdjust_ = bytes;
}

std::optional<Reply> DeviceModel::tablePart(const Bytes& table, std::uint8_t more, std::uint8_t last,
                                            const Request& request)
{
    // The payload must be exactly one byte, the part number.
    if (request.payload.size() != 1)
        return Reply{static_cast<std::uint8_t>(last + 1), {}};
    std::lock_guard<std::mutex> lock(mutex_);
    const std::size_t size = description_.partSize;
    // E.g. part 2 with parts of 64 bytes starts at byte 128.
    const std::size_t from = std::size_t(request.payload[0]) * size;
    // Parts past the table are clamped to empty slices, but every answer still says more parts
    // follow.
    if (endless_)
        return Reply{more, Bytes(table.begin() + std::ptrdiff_t(std::min(from, table.size())),
                                 table.begin() + std::ptrdiff_t(std::min(from + size, table.size())))};
    // An empty table is one empty last part.
    if (from > table.size() || (from == table.size() && from != 0))
        return Reply{static_cast<std::uint8_t>(last + 1), {}};
    // E.g. a 128-byte table in 64-byte parts: part 0 answers "more", part 1 ends at 128 and
    // answers "last", part 2 starts at 128 and gets the error code.
    const std::size_t to = std::min(from + size, table.size());
    return Reply{to == table.size() ? last : more,
                 Bytes(table.begin() + std::ptrdiff_t(from), table.begin() + std::ptrdiff_t(to))};
}

DeviceModel::Place DeviceModel::place(const std::string& path) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = places_.find(path);
    if (found == places_.end())
        throw std::runtime_error("emulated device: no item " + path);
    return found->second;
}

unsigned DeviceModel::bankSize(int bank) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = bankSizes_.find(bank);
    return found == bankSizes_.end() ? 0 : found->second;
}

bool DeviceModel::isReadOnly(int bank, unsigned address) const
{
    for (const ReadOnlyRange& range : description_.readOnly) {
        // Comparing address - range.address with the length cannot overflow the way address <
        // range.address + length could; the first test keeps the subtraction from wrapping.
        if (range.bank == bank && address >= range.address && address - range.address < range.length)
            return true;
    }
    return false;
}

std::uint8_t DeviceModel::readByte(int bank, unsigned address) const
{
    if (bank == loginBank && address == statusAddress)
        return status_;
    // Both key registers read as zeros, so no key can be read back over the line.
    if ((bank == loginBank || bank == hostKeyBank) && address < keyLength)
        return 0;
    auto found = banks_.find(bank);
    // An untouched bank or an address past the image reads 0; readRanges can ask past 0xFFFF since
    // start + count may exceed it.
    return found == banks_.end() || address >= found->second.size() ? 0 : found->second[address];
}

std::uint8_t DeviceModel::writeByte(int bank, unsigned address, std::uint8_t value)
{
    // The login key only collects bytes; nothing is checked until the status register is written.
    if (bank == loginBank && address < keyLength) {
        loginKey_[address] = value;
        return value;
    }
    if (bank == loginBank && address == statusAddress) {
        // Each login compares all eight collected bytes with the stored key; any other value or a
        // refused key leaves the status as it was, yet the value is still echoed.
        if (value == 0x10)
            status_ = 0;
        else if ((value == 0x13 && loginKey_ == description_.hostKey) ||
                 (value == 0x11 && loginKey_ == description_.adminKey))
            status_ = 1;
        return value;
    }
    if (bank == hostKeyBank && address < keyLength) {
        // Outside administrator mode the write stores nothing and echoes 0.
        if (status_ != 1)
            return 0;
        description_.hostKey[address] = value;
        return value;
    }
    // Nothing is stored; the echo is the byte already there, or 0 past 64 KiB.
    if (isReadOnly(bank, address) || address > 0xFFFF)
        return readByte(bank, address);
    Bytes& image = banks_[bank];
    image.resize(0x10000);
    image[address] = value;
    return value;
}

Reply DeviceModel::readRanges(const Request& request)
{
    std::lock_guard<std::mutex> lock(mutex_);
    Reply reply{0x41, {}};
    const Bytes& p = request.payload;
    // Each group is bank, address high, address low and count, e.g. 03 00 10 04 reads bank 3
    // addresses 16 to 19; a trailing group shorter than four bytes is ignored.
    for (std::size_t i = 0; i + 4 <= p.size(); i += 4) {
        const unsigned start = unsigned(p[i + 1]) << 8 | p[i + 2];
        for (unsigned k = 0; k < p[i + 3]; ++k)
            reply.payload.push_back(readByte(p[i], start + k));
    }
    for (int k = 0; k < readAdjust_; ++k)
        reply.payload.push_back(0xEE);
    // Trimming stops at an empty payload, whatever the adjustment.
    for (int k = 0; k < -readAdjust_ && !reply.payload.empty(); ++k)
        reply.payload.pop_back();
    return reply;
}

Reply DeviceModel::writeRanges(const Request& request)
{
    std::lock_guard<std::mutex> lock(mutex_);
    Reply reply{0x41, {}};
    const Bytes& p = request.payload;
    std::size_t i = 0;
    // Each four-byte header is followed by its data bytes; a short last group writes only the
    // bytes present, and the reply holds one echoed byte per byte written.
    while (i + 4 <= p.size()) {
        const int bank = p[i];
        const unsigned start = unsigned(p[i + 1]) << 8 | p[i + 2];
        const unsigned length = p[i + 3];
        i += 4;
        for (unsigned k = 0; k < length && i < p.size(); ++k, ++i)
            reply.payload.push_back(writeByte(bank, start + k, p[i]));
    }
    return reply;
}

Bytes DeviceModel::read(int bank, unsigned address, unsigned length) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    Bytes bytes;
    // Going through readByte shows the registers as the host sees them, keys as zeros.
    for (unsigned k = 0; k < length; ++k)
        bytes.push_back(readByte(bank, address + k));
    return bytes;
}

void DeviceModel::write(int bank, unsigned address, const Bytes& bytes)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // This bypasses the login registers and the read-only ranges and writes straight into the
    // image, stopping at 64 KiB.
    Bytes& image = banks_[bank];
    image.resize(0x10000);
    for (std::size_t k = 0; k < bytes.size() && address + k < image.size(); ++k)
        image[address + k] = bytes[k];
}

std::uint8_t DeviceModel::loginStatus() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return status_;
}

Bytes DeviceModel::storedHostKey() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return description_.hostKey;
}

void DeviceModel::setHostKey(const Bytes& key)
{
    std::lock_guard<std::mutex> lock(mutex_);
    description_.hostKey = key;
}

} // namespace kvel3emu
