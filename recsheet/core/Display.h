#pragma once

// Whether windows can be shown: an X11 or Wayland display is named (the values of DISPLAY
// and WAYLAND_DISPLAY, null when unset) and the Qt platform (QT_QPA_PLATFORM) is not one
// that draws nowhere ("offscreen", "minimal").
bool hasDisplay(const char* display, const char* waylandDisplay, const char* qtPlatform);
