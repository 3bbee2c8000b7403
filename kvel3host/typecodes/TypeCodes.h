#pragma once

// The type code of a structure entry, as the device describes it and as every document
// carries it on: 0xFF is a folder; for a data item the high nibble is its kind (element type
// and width) and the low nibble a variant: the 8-bit kind's text and hex, the floating-point
// kinds' unit (which the converter names); the other kinds do not look at it.
// The server decodes and writes these codes and the converter reads them back, so both take
// them from here, with the most elements an item can have. Header only: linking it brings nothing else of the server.
namespace typecode {

constexpr int folder = 0xFF;

// 8-bit items whose value is one text rather than numbers.
constexpr int text = 0x11;
constexpr int hex = 0x12;

// Kinds: the high nibble, in place.
constexpr int kindBool = 0x00;
constexpr int kindInt8 = 0x10;
constexpr int kindInt16 = 0x20;
constexpr int kindInt32 = 0x30;
constexpr int kindInt64 = 0x40;
constexpr int kindFloat = 0x50;
constexpr int kindDouble = 0x60;

// Bits above the low byte do not take part in the kind.
constexpr int kindOf(int type)
{
    return type & 0xF0;
}

// Bytes per element of the kind; 0 for a kind that makes no data item.
constexpr unsigned elementWidth(int type)
{
    switch (kindOf(type)) {
    case kindBool: return 1;
    case kindInt8: return 1;
    case kindInt16: return 2;
    case kindInt32: return 4;
    case kindInt64: return 8;
    case kindFloat: return 4;
    case kindDouble: return 8;
    default: return 0;
    }
}

// An item's bytes lie in one memory bank, addressed with 16 bits (a device address is the bank
// number shifted left by 16 plus the offset): no bank, and so no item, holds more bytes.
constexpr unsigned bankBytes = 65536;

// The most elements an item of the type can have: as many as fill a bank. A kind that makes
// no data item is taken as one byte an element.
constexpr unsigned maxElements(int type)
{
    const unsigned width = elementWidth(type);
    return bankBytes / (width == 0 ? 1 : width);
}

} // namespace typecode
