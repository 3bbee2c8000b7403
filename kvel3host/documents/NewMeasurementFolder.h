#pragma once

#include <boost/date_time/posix_time/ptime.hpp>
#include <boost/filesystem/path.hpp>

#include <string>

// Creates the folder of a new recording directly in `base` and returns it. It is named
// after `localTime` in whole seconds (`basicIsoSeconds`); a name that is taken (a second start within one second, the
// hour repeated when daylight saving time ends, or any other entry of that name) moves on to the next free second, so a
// new recording never writes into an existing folder. Throws boost::filesystem::filesystem_error when the folder cannot
// be created, for instance because `base` does not exist.
boost::filesystem::path createMeasurementFolder(const boost::filesystem::path& base,
                                                const boost::posix_time::ptime& localTime);
