/*
 * Moves every name=value part out of a request's path parts into a map.
 */
#include "ParameterMap.h"

#include <algorithm>

ParameterMap parseParameters(std::vector<std::string>& parts)
{
    ParameterMap parameters;
    for (std::string& part : parts) {
        const std::string::size_type equals = part.find('=');
        if (equals == std::string::npos)
            continue;
        parameters[part.substr(0, equals)] = part.substr(equals + 1);
        // Cleared rather than erased, so the range loop's iterators stay valid; the one pass below
        // then drops these parts together with any that were already empty.
        part.clear();
    }
    parts.erase(std::remove_if(parts.begin(), parts.end(), [](const std::string& part) { return part.empty(); }),
                parts.end());
    return parameters;
}
