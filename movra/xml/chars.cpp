/*
 * Scans a text byte by byte for control bytes that XML 1.0 forbids.
 */
#include "movra/xml/chars.h"

#include <algorithm>

namespace movra {
namespace xml {

bool holdsForbiddenControl(std::string_view text)
{
    return std::any_of(text.begin(), text.end(), isForbiddenControl);
}

} // namespace xml
} // namespace movra
