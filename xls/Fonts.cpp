/*
 * Collects the workbook's distinct fonts and writes them as FONT records. add() checks a font,
 * returns 0 for one equal to the default Font, and reuses the index of an equal font added before.
 * write() emits four default fonts and then the added ones in the order add() first saw them. With
 * index 4 skipped in the numbering, that order makes the returned indexes 5, 6, ... match the
 * records.
 */
#include "Fonts.h"

#include "Error.h"
#include "Limits.h"
#include "Records.h"
#include "Text.h"

#include <string>

namespace xls {

namespace {

// Four records go out before the added fonts, yet the first added font is numbered 5, because
// index 4 is skipped.
constexpr int defaultFonts = 4;
constexpr int firstAddedIndex = 5;

// Bit 0 repeats the weight's "bold" for readers that look only at the flags, as Excel does.
constexpr unsigned boldFlag = 0x01;
constexpr unsigned italicFlag = 0x02;
constexpr unsigned weightNormal = 400;
constexpr unsigned weightBold = 700;
constexpr int minHeight = 20;
constexpr int maxHeight = 8191;
// Windows keeps font names in 32 characters with the terminating zero.
constexpr std::size_t maxNameLength = 31;

void putFont(Bytes& out, const Font& font, const std::u16string& name)
{
    const std::size_t at = record::begin(out, record::font);
    out.u16(static_cast<unsigned>(font.height));
    out.u16((font.bold ? boldFlag : 0) | (font.italic ? italicFlag : 0));
    out.u16(font.colour);
    out.u16(font.bold ? weightBold : weightNormal);
    out.u16(0); // no superscript or subscript
    out.u8(0);  // no underline
    out.u8(0);  // font family
    out.u8(0);  // character set
    out.u8(0);
    text::putShortString(out, name);
    record::finish(out, at);
}

} // namespace

std::uint16_t Fonts::add(const Font& font)
{
    if (font == Font())
        return 0;
    // An equal font added before returns its earlier index, so a duplicate never grows the list;
    // e.g. the second added font (i = 1) gives 6.
    for (std::size_t i = 0; i < added_.size(); ++i)
        if (added_[i] == font)
            return static_cast<std::uint16_t>(firstAddedIndex + i);

    const std::u16string name = text::toUtf16(font.name, "a font name");
    if (name.empty() || name.size() > maxNameLength)
        throw Error("a font name must have 1 to " + std::to_string(maxNameLength) + " characters: \"" + font.name +
                    "\"");
    if (font.height < minHeight || font.height > maxHeight)
        throw Error("a font height must be " + std::to_string(minHeight) + " to " + std::to_string(maxHeight) +
                    " twentieths of a point, not " + std::to_string(font.height));
    const bool knownColour =
        font.colour == colour::automaticFont || (font.colour >= colour::first && font.colour <= colour::last);
    if (!knownColour)
        throw Error("font colour " + std::to_string(font.colour) + " is not in the palette");
    // At most 511 - 4 = 507 added fonts, whose indexes then run 5 to 511.
    if (added_.size() >= static_cast<std::size_t>(limits::fonts - defaultFonts))
        throw Error("a workbook holds at most " + std::to_string(limits::fonts) + " fonts");
    added_.push_back(font);
    return static_cast<std::uint16_t>(firstAddedIndex + added_.size() - 1);
}

void Fonts::write(Bytes& out) const
{
    const Font plain;
    const std::u16string plainName = text::toUtf16(plain.name, "a font name");
    for (int i = 0; i < defaultFonts; ++i)
        putFont(out, plain, plainName);
    for (const Font& font : added_)
        putFont(out, font, text::toUtf16(font.name, "a font name"));
}

} // namespace xls
