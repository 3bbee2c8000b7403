#include "ParameterParts.h"

std::vector<std::string> splitKeepingEmpty(const std::string& text, char separator)
{
    std::vector<std::string> pieces;
    std::string::size_type begin = 0;
    for (;;) {
        const std::string::size_type end = text.find(separator, begin);
        if (end == std::string::npos) {
            pieces.push_back(text.substr(begin));
            return pieces;
        }
        pieces.push_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
}

std::vector<std::string> splitParameters(const std::string& text)
{
    if (text.empty())
        return {};
    return splitKeepingEmpty(text, '&');
}
