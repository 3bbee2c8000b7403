#include "NewMeasurementFolder.h"

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/filesystem/operations.hpp>
#include <boost/system/error_code.hpp>

#include <cerrno>
#include <cstdio>

std::string measurementFolderName(const boost::posix_time::ptime& localTime)
{
    const boost::gregorian::date day = localTime.date();
    const boost::posix_time::time_duration clock = localTime.time_of_day();
    char text[64];
    std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02d", static_cast<int>(day.year()),
                  static_cast<int>(day.month()), static_cast<int>(day.day()), static_cast<int>(clock.hours()),
                  static_cast<int>(clock.minutes()), static_cast<int>(clock.seconds()));
    return text;
}

boost::filesystem::path createMeasurementFolder(const boost::filesystem::path& base,
                                                const boost::posix_time::ptime& localTime)
{
    boost::posix_time::ptime when = localTime;
    for (;;) {
        const boost::filesystem::path folder = base / measurementFolderName(when);
        // mkdir itself decides whether the name is free, so two recorders racing for one
        // name cannot both get it.
        boost::system::error_code error;
        const bool created = boost::filesystem::create_directory(folder, error);
        if (created)
            return folder;
        const bool taken = !error || error.value() == EEXIST;
        if (!taken)
            throw boost::filesystem::filesystem_error("cannot create the measurement folder", folder, error);
        when += boost::posix_time::seconds(1);
    }
}
