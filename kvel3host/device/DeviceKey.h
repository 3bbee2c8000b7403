#pragma once

#include <array>
#include <cstdint>
#include <string>

// The 8-byte device key of a login password: the text padded with "0" in front to 16
// characters, of which the first 16 give the bytes, two characters each, high half first.
// A character up to "9" counts as its code minus that of "0", any other as its code minus
// that of "a" plus 10, without any check ("0"-"9" and "a"-"f" give 0 to 15).
std::array<std::uint8_t, 8> passwordKey(const std::string& password);
