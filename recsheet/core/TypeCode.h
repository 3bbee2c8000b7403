#ifndef RECSHEET_TYPECODE_H
#define RECSHEET_TYPECODE_H

// The one-byte type code that the server writes into the `type` attribute of a data
// point: the high nibble is the kind of value, the low nibble marks 8-bit text and hex
// items and gives the unit of floating-point items.
namespace typecode {

constexpr int folder = 0xFF;

constexpr int kindMask = 0xF0;
constexpr int unitMask = 0x0F;

constexpr int boolean = 0x00;
constexpr int int8 = 0x10;
constexpr int int16 = 0x20;
constexpr int int32 = 0x30;
constexpr int int64 = 0x40;
constexpr int single = 0x50;
constexpr int double_ = 0x60;

// Whole codes (not kinds): 8-bit items shown as text or as hex digits.
constexpr int text = 0x11;
constexpr int hex = 0x12;

}  // namespace typecode

#endif
