// Reads arbitrary bytes as a number, and the same bytes made into a plain decimal number,
// with the converter's number reading and with strtod in the "C" locale: the results must
// be the same to the last bit, and a text the quick way takes must be a number strtod reads
// whole.
#include "recsheet/core/NumberText.h"

#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>
#include <string_view>

namespace {

std::uint64_t bitsOf(double v)
{
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

void check(const std::string& text)
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    char* end = nullptr;
    const double expected = strtod_l(text.c_str(), &end, c);
    if (bitsOf(readNumber(text)) != bitsOf(expected))
        std::abort();
    if (const auto quick = readPlainDecimal(text))
        if (bitsOf(*quick) != bitsOf(expected) || end != text.c_str() + text.size())
            std::abort();
}

// The bytes as digits, with a sign and a point where the first two bytes say: the texts
// the quick way is for, with its limits (2^53, 19 digits, 22 decimals) within reach.
std::string plainDecimal(const std::uint8_t* data, std::size_t size)
{
    std::string text;
    if (size < 2)
        return text;
    const char signs[] = {'\0', '-', '+'};
    if (const char sign = signs[data[0] % 3])
        text += sign;
    const std::size_t digits = size - 2;
    const std::size_t point = data[1] % (digits + 2); // beyond the digits: none
    for (std::size_t i = 0; i < digits; ++i) {
        if (i == point)
            text += '.';
        text += static_cast<char>('0' + data[2 + i] % 10);
    }
    if (point == digits)
        text += '.';
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string raw(reinterpret_cast<const char*>(data), size);
    check(raw);
    check(plainDecimal(data, size));
    return 0;
}
