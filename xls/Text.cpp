/*
 * Turns the caller's UTF-8 into the UTF-16 the format stores, rejecting malformed input, and
 * writes strings as a character count, a flags byte and the characters. fitsOneByte picks one or
 * two bytes per character, and putCharacters and the put*String functions honour that choice.
 */
#include "Text.h"

#include "Error.h"

namespace xls::text {

namespace {

[[noreturn]] void notUtf8(const char* what)
{
    throw Error(std::string(what) + " is not valid UTF-8 text");
}

} // namespace

std::u16string toUtf16(std::string_view utf8, const char* what)
{
    std::u16string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        }
        int extra;
        char32_t cp;
        char32_t minimum;
        if ((lead & 0xE0) == 0xC0) {
            extra = 1, cp = lead & 0x1F, minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2, cp = lead & 0x0F, minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3, cp = lead & 0x07, minimum = 0x10000;
        } else {
            notUtf8(what);
        }
        // The sequence needs extra bytes after the lead; if the last of them would fall past the
        // end, the text is cut short.
        if (i + extra >= utf8.size())
            notUtf8(what);
        for (int k = 1; k <= extra; ++k) {
            const auto c = static_cast<unsigned char>(utf8[i + k]);
            if ((c & 0xC0) != 0x80)
                notUtf8(what);
            cp = (cp << 6) | (c & 0x3F);
        }
        // Catches overlong forms (C0 80 decodes to 0, below the minimum 0x80), values past
        // U+10FFFF and lone surrogate values.
        if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            notUtf8(what);
        // U+1F600 minus 0x10000 is 0xF600; 0xF600 >> 10 is 0x3D and the low ten bits are 0x200,
        // giving the pair D83D DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += extra + 1;
    }
    return out;
}

std::size_t utf16Length(std::string_view utf8, const char* what)
{
    bool ascii = true;
    for (char c : utf8)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    // Pure ASCII has one unit per byte, so no conversion is needed.
    return ascii ? utf8.size() : toUtf16(utf8, what).size();
}

std::size_t utf8StartWithin(std::string_view utf8, std::size_t units)
{
    std::size_t end = 0;
    for (std::size_t used = 0; end < utf8.size(); ++end) {
        const auto c = static_cast<unsigned char>(utf8[end]);
        if ((c & 0xC0) == 0x80)
            continue; // within a character
        // Only lead bytes count; from 0xF0 they take two units. With units 3, "a😀b" counts 1, then
        // 3, then 4 at "b" and returns 5, the bytes of "a😀".
        used += c >= 0xF0 ? 2 : 1;
        if (used > units)
            break;
    }
    return end;
}

bool fitsOneByte(const std::u16string& s)
{
    for (char16_t c : s)
        if (c > 0xFF)
            return false;
    return true;
}

void putCharacters(Bytes& out, const std::u16string& s, std::size_t from, std::size_t count, bool oneByte)
{
    for (std::size_t i = from; i < from + count; ++i) {
        // In one-byte form each unit is stored as its low byte, so oneByte may be set only when
        // fitsOneByte holds.
        if (oneByte)
            out.u8(s[i]);
        else
            out.u16(s[i]);
    }
}

void putShortString(Bytes& out, const std::u16string& s)
{
    const bool oneByte = fitsOneByte(s);
    out.u8(static_cast<unsigned>(s.size()));
    out.u8(oneByte ? 0 : twoByteFlag);
    putCharacters(out, s, 0, s.size(), oneByte);
}

void putString(Bytes& out, const std::u16string& s)
{
    const bool oneByte = fitsOneByte(s);
    out.u16(static_cast<unsigned>(s.size()));
    out.u8(oneByte ? 0 : twoByteFlag);
    putCharacters(out, s, 0, s.size(), oneByte);
}

} // namespace xls::text
