/*
 * Gives each distinct custom number format code an index from 164 up and writes one FORMAT record
 * per code; the empty code maps to General and a known code to its earlier index.
 */
#include "NumberFormats.h"

#include "Error.h"
#include "Records.h"
#include "Text.h"

namespace xls {

namespace {

constexpr std::uint16_t general = 0;
// Indexes below this one belong to the built-in formats.
constexpr std::uint16_t firstOwnIndex = 164;
constexpr std::size_t maxCodeLength = 255;
// 0xFFFF - 164 = 65371 codes, so the highest index add() can return is 164 + 65370 = 65534.
constexpr std::size_t maxOwnFormats = 0xFFFF - firstOwnIndex;

} // namespace

std::uint16_t NumberFormats::add(const std::string& code)
{
    if (code.empty())
        return general;
    const std::u16string wide = text::toUtf16(code, "a number format");
    for (std::size_t i = 0; i < codes_.size(); ++i)
        if (codes_[i] == wide)
            return static_cast<std::uint16_t>(firstOwnIndex + i);
    if (wide.size() > maxCodeLength)
        throw Error("a number format has at most " + std::to_string(maxCodeLength) + " characters");
    if (codes_.size() >= maxOwnFormats)
        throw Error("too many number formats");
    codes_.push_back(wide);
    return static_cast<std::uint16_t>(firstOwnIndex + codes_.size() - 1);
}

void NumberFormats::write(Bytes& out) const
{
    for (std::size_t i = 0; i < codes_.size(); ++i) {
        const std::size_t at = record::begin(out, record::format);
        // Uses the same formula as add(), so each record carries the index returned for its code.
        out.u16(static_cast<unsigned>(firstOwnIndex + i));
        text::putString(out, codes_[i]);
        record::finish(out, at);
    }
}

} // namespace xls
