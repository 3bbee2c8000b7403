/*
 * Turns a password into the 8-byte login key by padding it with "0" in front and reading pairs of
 * characters as hexadecimal digits.
 */
#include "DeviceKey.h"

namespace {

int digitValue(char c)
{
    const int code = static_cast<signed char>(c);
    return code <= '9' ? code - '0' : code - 'a' + 10;
}

} // namespace

std::array<std::uint8_t, 8> passwordKey(const std::string& password)
{
    std::string text = password;
    // For example, "1f" becomes fourteen "0" and then "1f", so bytes 0 to 6 are 0 and byte 7 is
    // 31.
    if (text.size() < 16)
        text.insert(0, 16 - text.size(), '0');
    std::array<std::uint8_t, 8> key{};
    for (std::size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<std::uint8_t>(16 * digitValue(text[2 * i]) + digitValue(text[2 * i + 1]));
    return key;
}
