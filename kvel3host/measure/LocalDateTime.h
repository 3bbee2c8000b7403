#pragma once

#include <string>

// The local date and time now in the basic ISO form YYYYMMDDTHHMMSS, followed by "." and six
// digits of microseconds only when those are not zero.
std::string localDateTime();
