/*
 * Turns code page 1252 bytes and file-system names into UTF-8. windows1252ToUtf8 maps each byte to
 * a code point and has appendUtf8 encode it: bytes 0x80 to 0x9F go through the table, and every
 * other byte stands for itself. fileNameToUtf8 runs isUtf8 first and converts only a name that
 * fails it.
 */
#include "TextEncoding.h"

#include <cstdint>

namespace {

// Code page 1252 differs from Latin-1 only in 0x80 to 0x9F; the five bytes it leaves
// undefined keep their own code points, as Windows converts them.
constexpr char16_t high[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Writes one, two or three bytes; its callers give only byte values and char16_t table entries,
// all below 0x10000, so no four-byte form is needed; 0xE9, for example, gives 0xC3 0xA9.
void appendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool isAscii(const std::string& text)
{
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// Strictly: no overlong forms, no surrogates, nothing beyond U+10FFFF.
bool isUtf8(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        int extra;
        char32_t cp, minimum;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        if ((lead & 0xE0) == 0xC0)
            extra = 1, cp = lead & 0x1F, minimum = 0x80;
        else if ((lead & 0xF0) == 0xE0)
            extra = 2, cp = lead & 0x0F, minimum = 0x800;
        else if ((lead & 0xF8) == 0xF0)
            extra = 3, cp = lead & 0x07, minimum = 0x10000;
        else
            return false;
        // The sequence needs bytes i to i + extra, so a lead byte too close to the end, such as a
        // lone 0xC3 as the last byte, fails.
        if (i + extra >= text.size())
            return false;
        for (int k = 1; k <= extra; ++k) {
            const auto c = static_cast<unsigned char>(text[i + k]);
            if ((c & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        // An overlong form fails here: C0 80 decodes to 0, below its minimum of 0x80.
        if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

} // namespace

const std::string& windows1252ToUtf8(const std::string& text, std::string& scratch)
{
    // The result then refers to text itself, valid while text lives; otherwise it refers to
    // scratch, valid until scratch changes.
    if (isAscii(text))
        return text;
    scratch.clear();
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        appendUtf8(scratch, b >= 0x80 && b < 0xA0 ? high[b - 0x80] : b);
    }
    return scratch;
}

std::string fileNameToUtf8(const std::string& name)
{
    if (isUtf8(name))
        return name;
    std::string scratch;
    // The result is copied out before the local scratch goes.
    return windows1252ToUtf8(name, scratch);
}
