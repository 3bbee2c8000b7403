#pragma once

#include "Palette.h"

#include <cstdint>
#include <string>

// How a cell looks: what Workbook::addFormat registers and cells refer to by FormatId.
// Underline, font family and character set are always none and 0; there is no wrapping,
// shrinking, rotation, indent or diagonal border.
namespace xls {

struct Font {
    std::string name = "Arial";
    int height = 200; // twentieths of a point
    bool bold = false;
    bool italic = false;
    colour::Index colour = colour::automaticFont;

    bool operator==(const Font& o) const
    {
        return name == o.name && height == o.height && bold == o.bold && italic == o.italic && colour == o.colour;
    }
};

enum class LineStyle : std::uint8_t { none = 0, thin = 1, medium = 2, double_ = 6 };

struct Border {
    LineStyle style = LineStyle::none;
    colour::Index colour = colour::black;
};

enum class Fill : std::uint8_t { none = 0, solid = 1 };
enum class HAlign : std::uint8_t { general = 0, left = 1, center = 2, right = 3 };
enum class VAlign : std::uint8_t { top = 0, center = 1, bottom = 2 };

struct Format {
    Font font;
    std::string numberFormat; // empty: General
    Border left, right, top, bottom;
    colour::Index diagonalColour = colour::black; // the diagonal line itself is never drawn
    Fill fill = Fill::none;
    colour::Index fillColour = colour::systemForeground;
    colour::Index fillBackground = colour::systemBackground;
    HAlign horizontal = HAlign::general;
    VAlign vertical = VAlign::bottom;
    bool locked = true;
    bool hidden = false;
};

// A registered format. The default one is the workbook's plain cell format.
struct FormatId {
    std::uint16_t xf = 15;
};

} // namespace xls
