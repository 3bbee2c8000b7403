#pragma once

#include "Bytes.h"

#include <string>
#include <string_view>

namespace xls::text {

// The flags byte that follows a string's character count: bit 0 set for two bytes a character.
constexpr unsigned twoByteFlag = 0x01;

// The writer takes UTF-8 and the format stores UTF-16; a text that is not UTF-8 (a stray
// byte, an overlong or surrogate form) throws xls::Error naming what it was for.
std::u16string toUtf16(std::string_view utf8, const char* what);

// The length toUtf16 would give, with the same checks, without building the text.
std::size_t utf16Length(std::string_view utf8, const char* what);

// The bytes of the longest start of valid UTF-8 text that has at most `units` UTF-16 code units,
// cut between characters (a character beyond 16 bits takes two units and stays whole).
std::size_t utf8StartWithin(std::string_view utf8, std::size_t units);

// Texts whose characters all fit one byte are stored one byte a character ("compressed"),
// the others two bytes a character.
bool fitsOneByte(const std::u16string& s);

// Appends the characters alone, in the width fitsOneByte chooses.
void putCharacters(Bytes& out, const std::u16string& s, std::size_t from, std::size_t count, bool oneByte);

// A string with an 8-bit character count (font and sheet names) or a 16-bit one (number
// formats, header, footer), each followed by its flags byte and its characters.
void putShortString(Bytes& out, const std::u16string& s);
void putString(Bytes& out, const std::u16string& s);

} // namespace xls::text
