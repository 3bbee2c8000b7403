/*
 * Converts parameter texts to int or double with std::from_chars, and splitConverted feeds each
 * comma-separated piece through wholeNumber.
 */
#include "ToolNumbers.h"

#include <boost/lexical_cast/bad_lexical_cast.hpp>

#include <charconv>
#include <string>
#include <system_error>
#include <typeinfo>

template <typename Number>
Number wholeNumber(std::string_view text)
{
    const char* begin = text.data();
    const char* const end = begin + text.size();
    // from_chars takes no "+", so one leading "+" is skipped; "+-1", "++1" and "+" alone keep it
    // and fail.
    if (end - begin > 1 && *begin == '+' && begin[1] != '-' && begin[1] != '+')
        ++begin;
    Number value{};
    const std::from_chars_result result = std::from_chars(begin, end, value);
    // An empty text and a text with bytes left after the number, such as "12x", both throw.
    if (begin == end || result.ec != std::errc() || result.ptr != end)
        throw boost::bad_lexical_cast(typeid(std::string), typeid(Number));
    return value;
}

template <typename Number>
std::vector<Number> splitConverted(std::string_view text)
{
    std::vector<Number> numbers;
    for (;;) {
        const std::size_t comma = text.find(',');
        // With no comma, substr takes the rest of the text; an empty piece, as in "1,,2", throws.
        numbers.push_back(wholeNumber<Number>(text.substr(0, comma)));
        if (comma == std::string_view::npos)
            return numbers;
        text.remove_prefix(comma + 1);
    }
}

template int wholeNumber<int>(std::string_view);
template double wholeNumber<double>(std::string_view);
template std::vector<int> splitConverted<int>(std::string_view);
template std::vector<double> splitConverted<double>(std::string_view);
