#pragma once

#include <boost/date_time/posix_time/ptime.hpp>

#include <cstdint>
#include <string>

// Every time the server writes as text: measurement folder names, the times of documents
// and status replies, and the row times of recordings and streams. They are made here
// only, so that a folder's name, its documents and the replies about it cannot drift apart.
// A fraction of a second is always six digits of microseconds.

// "YYYYMMDDTHHMMSS": the basic ISO form in whole seconds, the name of a measurement folder.
std::string basicIsoSeconds(const boost::posix_time::ptime& time);

// `basicIsoSeconds`, followed by "." and the microseconds only when they are not zero.
std::string basicIsoTime(const boost::posix_time::ptime& time);

// "YYYY-MM-DDTHH:MM:SS", followed by "." and the microseconds only when they are not zero.
std::string extendedIsoTime(const boost::posix_time::ptime& time);

// A time in UTC as documents give it: `extendedIsoTime` and "Z".
std::string universalIsoTime(const boost::posix_time::ptime& universal);

// The same instant in the machine's local time.
boost::posix_time::ptime toLocalTime(const boost::posix_time::ptime& universal);

// The local date and time now, as `basicIsoTime`.
std::string localDateTime();

// The date and time now in UTC, as `extendedIsoTime` (without "Z").
std::string universalDateTime();

// The row time `dtime` of a log file: the microseconds since the start of the recording
// as seven zero-filled digits of whole seconds, ".", and six digits of microseconds
// ("0000012.345678"), so that text order is time order.
//
// A negative time (the system clock set back during a recording) is written with a
// leading "-" in place of the first digit ("-000012.345678"). A time that does not fit
// these 14 characters (10,000,000 s or more, or 1,000,000 s or more back) throws
// std::out_of_range.
std::string rowTime(std::int64_t microseconds);

// The row time `dtime` of a streamed zdat document: a duration in the basic ISO form, hours
// in at least two digits, minutes and seconds in two, and the microseconds only when they
// are not zero (1.5 s: "000001.500000").
std::string durationText(std::int64_t microseconds);
