#include "NewMeasurementFolder.h"

#include "TimeText.h"

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/filesystem/operations.hpp>
#include <boost/system/error_code.hpp>

#include <cerrno>

boost::filesystem::path createMeasurementFolder(const boost::filesystem::path& base,
                                                const boost::posix_time::ptime& localTime)
{
    boost::posix_time::ptime when = localTime;
    for (;;) {
        const boost::filesystem::path folder = base / basicIsoSeconds(when);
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
