#include "NumberText.h"

#include "ValueText.h"

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <locale.h>
#include <string>

namespace {

// A double holds every integer up to 2^53 and every power of ten up to 10^22 exactly; the
// quotient or product of two exact doubles is rounded once, as strtod rounds.
constexpr std::uint64_t exactIntegerLimit = std::uint64_t(1) << 53;
constexpr int exactPowersOfTen = 22;
// Digits that cannot overflow 64 bits; longer texts go to strtod.
constexpr int digitsThatFit = 19;

constexpr double powerOfTen[exactPowersOfTen + 1] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                     1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                     1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The program runs in the user's locale (Qt sets it), whose decimal point may be a comma;
// value texts always use ".".
locale_t cLocale()
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Moves `at` over an optional sign.
void skipSign(std::string_view text, std::size_t& at)
{
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        ++at;
}

// Moves `at` over decimal digits; returns how many.
std::size_t skipDigits(std::string_view text, std::size_t& at)
{
    const std::size_t from = at;
    while (at < text.size() && isDigit(text[at]))
        ++at;
    return at - from;
}

} // namespace

bool readsAsInteger(std::string_view text)
{
    std::size_t at = 0;
    skipSign(text, at);
    return skipDigits(text, at) > 0 && at == text.size();
}

bool readsAsFloat(std::string_view text)
{
    if (isInvalidFloatText(text))
        return true;
    std::size_t at = 0;
    skipSign(text, at);
    std::size_t digits = skipDigits(text, at);
    if (at < text.size() && text[at] == '.') {
        ++at;
        digits += skipDigits(text, at);
    }
    if (digits == 0)
        return false;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        skipSign(text, at);
        if (skipDigits(text, at) == 0)
            return false;
    }
    return at == text.size();
}

std::optional<double> readPlainDecimal(std::string_view text)
{
    std::size_t i = 0;
    const bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        ++i;
    std::uint64_t mantissa = 0;
    int significant = 0; // digits from the first that is not a leading zero
    int decimals = 0;    // digits behind the point
    bool anyDigit = false;
    bool point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (!isDigit(c))
            return std::nullopt;
        anyDigit = true;
        if (point)
            ++decimals;
        if (mantissa == 0 && c == '0')
            continue;
        if (++significant > digitsThatFit)
            return std::nullopt;
        mantissa = mantissa * 10 + static_cast<unsigned>(c - '0');
    }
    if (!anyDigit || mantissa > exactIntegerLimit || decimals > exactPowersOfTen)
        return std::nullopt;
    const double whole = static_cast<double>(mantissa);
    const double value = decimals == 0 ? whole : whole / powerOfTen[decimals];
    return negative ? -value : value;
}

double readNumber(std::string_view text)
{
    if (const std::optional<double> quick = readPlainDecimal(text))
        return *quick;
    const std::string terminated(text);
    return strtod_l(terminated.c_str(), nullptr, cLocale());
}
