#pragma once

#include "Bytes.h"

#include <cstdint>

// Colours are indexes into the workbook's palette of 56 entries, numbered 8 to 63 as the
// format numbers them. The writer writes the standard palette, so the names below mean what
// they say in every reader.
namespace xls::colour {

using Index = std::uint16_t;

constexpr Index first = 8;
constexpr Index last = 63;

constexpr Index black = 8;
constexpr Index white = 9;
constexpr Index red = 10;
constexpr Index navy = 18;
constexpr Index silver = 22;
constexpr Index grey40 = 55;

// What the format writes where no colour is chosen: the window's text colour for fonts and
// the system colours for a fill's foreground and background.
constexpr Index automaticFont = 0x7FFF;
constexpr Index systemForeground = 64;
constexpr Index systemBackground = 65;

// Appends the PALETTE record with the standard colours.
void putPalette(Bytes& out);

} // namespace xls::colour
