#pragma once

// The measuring device behind the emulated line: it serves its name table and structure in
// parts, keeps its banks laid out as the host lays out its items (pre-order, each item's
// bytes packed at the end of its bank from address 0, little-endian), answers range reads
// and writes, and keeps the login registers: the login key (bank 5, addresses 0-7), the
// login mode and status (bank 5, address 8: 1 administrator, 0 user) and the stored host key
// (bank 4, addresses 0-7). Mode 0x13 logs in when the key equals the stored host key, 0x11
// when it equals the admin key, 0x10 logs out; a refused login changes nothing. The host key
// is stored only in administrator mode. Key registers read as zeros, and they take the place
// of whatever a description lays out at those addresses, so descriptions keep their items
// out of banks 4 and 5.

#include "DeviceDescription.h"
#include "Emulator.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace kvel3emu {

class DeviceModel {
public:
    explicit DeviceModel(const DeviceDescription& description);

    // Installs the handlers of 0x10, 0x20, 0x30, 0x40 and 0x50 on the emulator; the model
    // must outlive its serving.
    void attach(Emulator& emulator);

    // The served tables, as built from the description or as set.
    Bytes nameTable() const;
    Bytes structure() const;
    // Serve these bytes instead (malformed tables and the like).
    void setNameTable(const Bytes& table);
    void setStructure(const Bytes& table);
    void setPartSize(std::size_t size);
    // Every table part answers "more parts follow".
    void setEndlessParts(bool endless);
    // Bytes added to (positive) or taken from (negative) the end of every read reply.
    void setReadReplyAdjust(int bytes);

    // Bank, address and size of the item at a path like ":$DEVICE:SYS:NAME".
    struct Place {
        int bank;
        unsigned address;
        unsigned size;
    };
    Place place(const std::string& path) const;

    Bytes read(int bank, unsigned address, unsigned length) const;
    void write(int bank, unsigned address, const Bytes& bytes);
    std::uint8_t loginStatus() const;
    Bytes storedHostKey() const;
    void setHostKey(const Bytes& key);
    // Size of a bank as laid out (0 for one that holds no item).
    unsigned bankSize(int bank) const;

private:
    std::optional<Reply> tablePart(const Bytes& table, std::uint8_t more, std::uint8_t last, const Request& request);
    Reply readRanges(const Request& request);
    Reply writeRanges(const Request& request);
    std::uint8_t readByte(int bank, unsigned address) const;
    // The byte the reply echoes.
    std::uint8_t writeByte(int bank, unsigned address, std::uint8_t value);
    bool isReadOnly(int bank, unsigned address) const;
    void layOut(const Node& node, const std::string& path, std::map<std::string, std::uint8_t>& index);

    mutable std::mutex mutex_;
    DeviceDescription description_;
    Bytes names_;
    Bytes structure_;
    std::map<int, Bytes> banks_; // 64 KiB each once touched
    std::map<std::string, Place> places_;
    std::map<int, unsigned> bankSizes_;
    Bytes loginKey_ = Bytes(8, 0);
    std::uint8_t status_ = 0;
    bool endless_ = false;
    int readAdjust_ = 0;
};

} // namespace kvel3emu
