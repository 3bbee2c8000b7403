#include "Data.h"

#include "movra/text/hex.h"
#include "TreeTrace.h"
#include "typecodes/ArrayValue.h"
#include "typecodes/TypeCodes.h"
#include "ValueWrites.h"

#include <boost/lexical_cast.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <limits>
#include <locale>
#include <sstream>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace {

std::string formatFloating(double value, int digits)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.precision(digits);
    out << value;
    return out.str();
}

// Element to text, from its bytes in the image.
template <class T>
std::string elementText(const unsigned char* bytes)
{
    T value;
    std::memcpy(&value, bytes, sizeof(T));
    return std::to_string(value);
}

template <>
std::string elementText<bool>(const unsigned char* bytes)
{
    return bytes[0] != 0 ? "true" : "false";
}

template <>
std::string elementText<unsigned char>(const unsigned char* bytes)
{
    return std::to_string(int(std::int8_t(bytes[0])));
}

template <>
std::string elementText<unsigned int>(const unsigned char* bytes)
{
    std::int32_t value;
    std::memcpy(&value, bytes, sizeof value);
    return std::to_string(value);
}

template <>
std::string elementText<float>(const unsigned char* bytes)
{
    float value;
    std::memcpy(&value, bytes, sizeof value);
    return formatFloating(value, 9);
}

template <>
std::string elementText<double>(const unsigned char* bytes)
{
    double value;
    std::memcpy(&value, bytes, sizeof value);
    return formatFloating(value, 17);
}

// Token to element. The conversion must consume the whole token; the 8-, 16- and 32-bit
// kinds take a signed 32-bit number and keep its low bits.
template <class T>
T elementValue(const std::string& token);

template <>
bool elementValue<bool>(const std::string& token)
{
    return token == "true";
}

template <>
unsigned char elementValue<unsigned char>(const std::string& token)
{
    return static_cast<unsigned char>(boost::lexical_cast<std::int32_t>(token));
}

template <>
unsigned short elementValue<unsigned short>(const std::string& token)
{
    return static_cast<unsigned short>(boost::lexical_cast<std::int32_t>(token));
}

template <>
unsigned int elementValue<unsigned int>(const std::string& token)
{
    return static_cast<unsigned int>(boost::lexical_cast<std::int32_t>(token));
}

// An unsigned number: a minus sign is refused rather than wrapped around.
template <>
unsigned long long elementValue<unsigned long long>(const std::string& token)
{
    if (!token.empty() && token[0] == '-')
        throw boost::bad_lexical_cast(typeid(std::string), typeid(unsigned long long));
    return boost::lexical_cast<unsigned long long>(token);
}

// A decimal number as stream extraction reads it. The conversion also takes the words of
// NaN and infinity ("nan", "inf", "infinity", in any case and with a sign), which extraction
// refuses, and every other text it takes is finite (a number beyond the range fails), so a
// value that is not finite can only have come from such a word.
template <class T>
T finiteValue(const std::string& token)
{
    const T value = boost::lexical_cast<T>(token);
    if (!std::isfinite(value))
        throw boost::bad_lexical_cast(typeid(std::string), typeid(T));
    return value;
}

template <>
float elementValue<float>(const std::string& token)
{
    return finiteValue<float>(token);
}

template <>
double elementValue<double>(const std::string& token)
{
    return finiteValue<double>(token);
}

// The element texts of an array's value text; the empty text, the value of an item without
// elements, gives none.
std::vector<std::string> splitAtBlanks(const std::string& text)
{
    std::vector<std::string> tokens;
    if (text.empty())
        return tokens;
    arrayvalue::forEachElement(text, std::numeric_limits<std::size_t>::max(),
                               [&](std::string_view element) { tokens.emplace_back(element); });
    return tokens;
}

int hexDigit(char c)
{
    const int value = movra::text::hexDigitValue(c);
    if (value < 0)
        throw boost::bad_lexical_cast(typeid(std::string), typeid(unsigned char));
    return value;
}

template <class T>
std::string joinElements(const Bank& bank, std::uint32_t offset, std::uint32_t count)
{
    std::vector<unsigned char> bytes(std::size_t(count) * sizeof(T));
    bank.readData(bytes.data(), offset, unsigned(bytes.size()));
    std::string result;
    for (std::uint32_t i = 0; i < count; ++i)
        arrayvalue::appendElement(result, elementText<T>(&bytes[i * sizeof(T)]), i == 0);
    return result;
}

// The bytes of every token, converted before any is stored.
template <class T>
std::vector<std::uint8_t> elementBytes(std::uint32_t count, const std::string& text)
{
    const std::vector<std::string> tokens = splitAtBlanks(text);
    if (tokens.size() != count) {
        traceArrayWriteSizeMismatch(std::cerr);
        throw ValueRefused(arrayWriteSizeMismatchText());
    }
    std::vector<std::uint8_t> bytes(std::size_t(count) * sizeof(T));
    for (std::uint32_t i = 0; i < count; ++i) {
        const T value = elementValue<T>(tokens[i]);
        if constexpr (std::is_same_v<T, bool>)
            bytes[i] = value ? 1 : 0;
        else
            std::memcpy(&bytes[i * sizeof(T)], &value, sizeof(T));
    }
    return bytes;
}

} // namespace

template <class T>
Data<T>::~Data() = default;

template <class T>
std::string Data<T>::getValueString() const
{
    return joinElements<T>(*bank, offset, count);
}

template <>
std::string Data<unsigned char>::getValueString() const
{
    if (type != typecode::text && type != typecode::hex)
        return joinElements<unsigned char>(*bank, offset, count);
    std::vector<unsigned char> bytes(count);
    bank->readData(bytes.data(), offset, count);
    if (type == typecode::text) {
        const std::string text(bytes.begin(), bytes.end());
        return text.substr(0, text.find('\0'));
    }
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char byte : bytes) {
        hex += digits[byte >> 4];
        hex += digits[byte & 0x0F];
    }
    return hex;
}

template <class T>
std::vector<std::uint8_t> Data<T>::valueBytes(const std::string& text) const
{
    return elementBytes<T>(count, text);
}

// A text longer than the item is cut to it, as the device stores it; a shorter one is ended
// by zero bytes.
template <>
std::vector<std::uint8_t> Data<unsigned char>::valueBytes(const std::string& text) const
{
    if (type == typecode::text) {
        std::vector<std::uint8_t> bytes(count, 0);
        std::copy_n(text.begin(), std::min<std::size_t>(text.size(), count), bytes.begin());
        return bytes;
    }
    if (type != typecode::hex)
        return elementBytes<unsigned char>(count, text);
    const std::size_t digits = 2 * std::size_t(count);
    if (text.size() > digits) {
        traceHexWriteTooLong(std::cerr, digits, text.size());
        throw ValueRefused(hexWriteTooLongText(digits, text.size()));
    }
    const std::string padded = std::string(digits - text.size(), '0') + text;
    std::vector<std::uint8_t> bytes(count);
    for (std::uint32_t i = 0; i < count; ++i)
        bytes[i] = static_cast<std::uint8_t>(16 * hexDigit(padded[2 * i]) + hexDigit(padded[2 * i + 1]));
    return bytes;
}

template class Data<bool>;
template class Data<unsigned char>;
template class Data<unsigned short>;
template class Data<unsigned int>;
template class Data<unsigned long long>;
template class Data<float>;
template class Data<double>;
