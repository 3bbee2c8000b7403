#include "CellFormats.h"

#include "Error.h"
#include "Limits.h"
#include "Records.h"

#include <string>

namespace xls {

namespace {

constexpr int builtInFormats = 16;
constexpr std::uint16_t defaultCellFormat = 15;

// The protection word: locked and hidden bits, the style bit, and the parent style in the
// upper 12 bits (0xFFF for a style itself; the Normal style, 0, for cell formats).
constexpr unsigned lockedBit = 0x0001;
constexpr unsigned hiddenBit = 0x0002;
constexpr unsigned styleBits = 0x0004 | (0xFFF << 4);

// Alignment byte: horizontal in bits 0-2, vertical in bits 4-6.
constexpr unsigned verticalShift = 4;
// Which groups of attributes a cell format sets itself instead of taking them from its style:
// number format, font, alignment, border, fill and protection; a style marks the groups
// that it leaves alone.
constexpr unsigned allAttributes = 0xFC;
constexpr unsigned styleIgnoresAttributes = 0xF4;

// The Normal style: the built-in style 0 at format 0.
constexpr unsigned builtInStyleBit = 0x8000;
constexpr unsigned normalStyle = 0;
constexpr unsigned noOutlineLevel = 0xFF;

bool inPalette(colour::Index c)
{
    return c >= colour::first && c <= colour::last;
}

bool isFillColour(colour::Index c)
{
    return inPalette(c) || c == colour::systemForeground || c == colour::systemBackground;
}

void putXf(Bytes& out, std::uint16_t font, std::uint16_t numberFormat, unsigned protection, unsigned alignment,
           unsigned attributes, std::uint32_t borderLines, std::uint32_t borderColours, unsigned fillColours)
{
    const std::size_t at = record::begin(out, record::xf);
    out.u16(font);
    out.u16(numberFormat);
    out.u16(protection);
    out.u8(alignment);
    out.u8(0); // no rotation
    out.u8(0); // no indent, no shrinking, context reading order
    out.u8(attributes);
    out.u32(borderLines);
    out.u32(borderColours);
    out.u16(fillColours);
    record::finish(out, at);
}

unsigned line(LineStyle s)
{
    return static_cast<unsigned>(s);
}

} // namespace

FormatId CellFormats::add(const Format& format)
{
    if (added_.size() >= static_cast<std::size_t>(limits::cellFormats))
        throw Error("a workbook holds at most " + std::to_string(limits::cellFormats) + " cell formats");
    for (colour::Index c :
         {format.left.colour, format.right.colour, format.top.colour, format.bottom.colour, format.diagonalColour})
        if (!inPalette(c))
            throw Error("border colour " + std::to_string(c) + " is not in the palette");
    if (!isFillColour(format.fillColour) || !isFillColour(format.fillBackground))
        throw Error("fill colour " +
                    std::to_string(isFillColour(format.fillColour) ? format.fillBackground : format.fillColour) +
                    " is not in the palette");
    Entry entry{format, fonts_.add(format.font), numberFormats_.add(format.numberFormat)};
    added_.push_back(std::move(entry));
    return FormatId{static_cast<std::uint16_t>(builtInFormats + added_.size() - 1)};
}

bool CellFormats::contains(FormatId id) const
{
    return id.xf == defaultCellFormat || (id.xf >= builtInFormats && id.xf < builtInFormats + added_.size());
}

void CellFormats::write(Bytes& out) const
{
    fonts_.write(out);
    numberFormats_.write(out);

    const unsigned bottomAligned = static_cast<unsigned>(VAlign::bottom) << verticalShift;
    const unsigned systemColours = colour::systemForeground | (colour::systemBackground << 7);
    // The style formats: Normal on font 0, then the fourteen others Excel keeps (the first
    // four of them on fonts 1 and 2).
    for (int i = 0; i < defaultCellFormat; ++i) {
        const std::uint16_t font = (i == 1 || i == 2) ? 1 : (i == 3 || i == 4) ? 2 : 0;
        putXf(out, font, 0, lockedBit | styleBits, bottomAligned, i == 0 ? 0 : styleIgnoresAttributes, 0, 0,
              systemColours);
    }
    putXf(out, 0, 0, lockedBit, bottomAligned, 0, 0, 0, systemColours);

    for (const Entry& e : added_) {
        const Format& f = e.format;
        const unsigned protection = (f.locked ? lockedBit : 0) | (f.hidden ? hiddenBit : 0);
        const unsigned alignment =
            static_cast<unsigned>(f.horizontal) | (static_cast<unsigned>(f.vertical) << verticalShift);
        const std::uint32_t lines = line(f.left.style) | (line(f.right.style) << 4) | (line(f.top.style) << 8) |
                                    (line(f.bottom.style) << 12) | (std::uint32_t(f.left.colour) << 16) |
                                    (std::uint32_t(f.right.colour) << 23);
        const std::uint32_t colours = std::uint32_t(f.top.colour) | (std::uint32_t(f.bottom.colour) << 7) |
                                      (std::uint32_t(f.diagonalColour) << 14) |
                                      (std::uint32_t(static_cast<unsigned>(f.fill)) << 26);
        putXf(out, e.font, e.numberFormat, protection, alignment, allAttributes, lines, colours,
              f.fillColour | (unsigned(f.fillBackground) << 7));
    }

    Bytes style;
    style.u16(builtInStyleBit | 0);
    style.u8(normalStyle);
    style.u8(noOutlineLevel);
    record::put(out, record::style, style);
}

} // namespace xls
