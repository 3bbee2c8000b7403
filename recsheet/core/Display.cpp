/*
 * Decides from environment values whether a window can be shown.
 */
#include "Display.h"

#include <cstring>

namespace {

bool isSet(const char* value)
{
    return value != nullptr && *value != '\0';
}

} // namespace

bool hasDisplay(const char* display, const char* waylandDisplay, const char* qtPlatform)
{
    // A Qt platform that draws nowhere wins over any named display.
    if (isSet(qtPlatform) && (std::strcmp(qtPlatform, "offscreen") == 0 || std::strcmp(qtPlatform, "minimal") == 0))
        return false;
    return isSet(display) || isSet(waylandDisplay);
}
