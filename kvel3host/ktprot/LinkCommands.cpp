/*
 * Sends a range header through putByte, which stuffs and CRC-counts each byte; start 0x1234 goes
 * out as 0x12, 0x34.
 */
#include "LinkCommands.h"

#include "Protocol.h"

void putRangeHeader(Protocol& link, std::uint8_t bank, unsigned start, unsigned length)
{
    link.putByte(bank);
    link.putByte(std::uint8_t(start >> 8));
    link.putByte(std::uint8_t(start));
    link.putByte(std::uint8_t(length));
}
