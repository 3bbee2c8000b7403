#include "ParameterParts.h"

#include <algorithm>

namespace {

// Counted first, so that a text of many pieces moves no piece while the list grows; pieces
// already in the list are overwritten in place.
void splitInto(std::string_view text, char separator, std::vector<std::string>& pieces)
{
    pieces.resize(static_cast<std::size_t>(std::count(text.begin(), text.end(), separator)) + 1);
    std::string_view::size_type begin = 0;
    for (std::string& piece : pieces) {
        const std::string_view::size_type end = std::min(text.find(separator, begin), text.size());
        piece.assign(text.substr(begin, end - begin));
        begin = end + 1;
    }
}

} // namespace

std::vector<std::string> splitKeepingEmpty(std::string_view text, char separator)
{
    std::vector<std::string> pieces;
    splitInto(text, separator, pieces);
    return pieces;
}

std::vector<std::string> splitParameters(std::string_view text)
{
    std::vector<std::string> parts;
    splitParameters(text, parts);
    return parts;
}

void splitParameters(std::string_view text, std::vector<std::string>& parts)
{
    if (text.empty())
        parts.clear();
    else
        splitInto(text, '&', parts);
}
