#pragma once

#include "Bytes.h"
#include "Fonts.h"
#include "Format.h"
#include "NumberFormats.h"

#include <vector>

namespace xls {

// The workbook's cell formats (XF records) with the fonts and number formats they use.
// The first 16 are the ones every workbook carries: 15 style formats, the first of them the
// Normal style, and the default cell format 15. Added formats follow from 16 on.
class CellFormats {
public:
    // Checks the format (colours in the palette, font, number format, how many there are)
    // before it is kept.
    FormatId add(const Format& format);
    bool contains(FormatId id) const;
    // FONT, FORMAT, XF and STYLE records, in the order the globals want them.
    void write(Bytes& out) const;

private:
    struct Entry {
        Format format;
        std::uint16_t font;
        std::uint16_t numberFormat;
    };

    Fonts fonts_;
    NumberFormats numberFormats_;
    std::vector<Entry> added_;
};

} // namespace xls
