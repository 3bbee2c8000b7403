#pragma once

#include <string_view>
#include <vector>

// Numbers in the tool service's parameters, for int and double: a whole text as
// boost::lexical_cast takes it (an optional sign, no blanks, nothing behind), without its
// stream machinery, since pictures carry thousands of numbers. A text that does not convert,
// the empty one included, throws boost::bad_lexical_cast.
template <typename Number>
Number wholeNumber(std::string_view text);

// The numbers of a text separated by ","; every piece must convert as a whole.
template <typename Number>
std::vector<Number> splitConverted(std::string_view text);
