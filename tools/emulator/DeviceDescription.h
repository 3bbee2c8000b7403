#pragma once

// What an emulated device holds: its configuration tree with initial values, the keys it
// accepts and how it serves its tables. Read from a small text file or built in code.
//
// File format (one statement a line, "#" starts a comment, blanks separate words):
//
//   part-size 64                          bytes per name-table and structure part
//   host-key 00 00 02 42 ac 11 00 02      the stored host key (8 hex bytes)
//   admin-key 01 02 03 04 05 06 07 08     the key that mode 0x11 accepts
//   read-only 2 0 4                       bank, address, length: writes echo the old bytes
//   folder $DEVICE {                      a folder; its children follow until "}"
//     folder SYS {
//       item NAME 0x11 3 16 KVEL-EMU      name, type code, bank, count, initial value
//     }
//     item CNT 0x30 2 1 42
//   }
//
// An item's initial value is optional: for type 0x11 the rest of the line as text, for 0x12
// hex digits, otherwise one decimal number per element (true/false for booleans).
// The first folder's name is entry 0 of the served name table.

#include "Frames.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kvel3emu {

struct Node {
    std::string name;
    std::uint8_t type = 0xFF; // 0xFF folder
    std::uint8_t bank = 0;
    std::uint8_t count = 0; // elements of an item
    Bytes initial;          // an item's initial bytes (zero-filled to its size)
    std::vector<Node> children;

    bool isFolder() const { return type == 0xFF; }
    // Bytes the item occupies; 0 for a folder or a type that gives no item.
    unsigned size() const;
};

struct ReadOnlyRange {
    int bank;
    unsigned address;
    unsigned length;
};

struct DeviceDescription {
    Node root;
    Bytes hostKey = Bytes(8, 0);
    Bytes adminKey = Bytes(8, 0xA5);
    std::size_t partSize = 64;
    std::vector<ReadOnlyRange> readOnly;
};

// The sample device: $DEVICE holding SYS (with the 16-character text NAME in bank 3) and
// the 32-bit CNT in bank 2; its tables are FF 00 00 02, FF 01 00 01, 11 02 03 10, 30 03 02 01.
DeviceDescription sampleDevice();

// Reads a device file; throws std::runtime_error naming the line of the first error.
DeviceDescription loadDeviceFile(const std::string& path);
DeviceDescription parseDeviceText(const std::string& text);

} // namespace kvel3emu
