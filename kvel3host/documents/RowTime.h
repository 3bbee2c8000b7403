#pragma once

#include <cstdint>
#include <string>

// The row time `dtime` of a log file: the microseconds since the start of the recording
// as seven zero-filled digits of whole seconds, ".", and six digits of microseconds
// ("0000012.345678"), so that text order is time order.
//
// A negative time (the system clock set back during a recording) is written with a
// leading "-" in place of the first digit ("-000012.345678"). A time that does not fit
// these 14 characters (10,000,000 s or more, or 1,000,000 s or more back) throws
// std::out_of_range.
std::string rowTime(std::int64_t microseconds);
