#pragma once

#include <cstdint>

class Protocol;

// The command and reply codes of the device link, the first byte of a frame's body.
namespace linkcmd {

constexpr std::uint8_t ping = 0x00;
constexpr std::uint8_t pingReply = 0x01;
// The structure description and the name table come in numbered parts; the reply code tells
// whether more parts follow.
constexpr std::uint8_t readStructure = 0x10;
constexpr std::uint8_t structureMore = 0x11;
constexpr std::uint8_t structureLast = 0x12;
constexpr std::uint8_t readNames = 0x20;
constexpr std::uint8_t namesMore = 0x21;
constexpr std::uint8_t namesLast = 0x22;
constexpr std::uint8_t getId = 0x30;
constexpr std::uint8_t getIdReply = 0x31;
// Ranges of a bank: read and write are both answered with the range reply.
constexpr std::uint8_t readRange = 0x40;
constexpr std::uint8_t rangeReply = 0x41;
constexpr std::uint8_t writeRange = 0x50;

} // namespace linkcmd

// The header of one range in a read or write frame: bank number, start address in 16 bits
// (high byte first) and length in one byte.
void putRangeHeader(Protocol& link, std::uint8_t bank, unsigned start, unsigned length);
