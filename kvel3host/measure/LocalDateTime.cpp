/*
 * Builds local-time text from the measurement folder name of now, adding microseconds only when
 * they are not zero.
 */
#include "LocalDateTime.h"

#include "NewMeasurementFolder.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <cstdio>

std::string localDateTime()
{
    const boost::posix_time::ptime now = boost::posix_time::microsec_clock::local_time();
    std::string result = measurementFolderName(now);
    // 12:00:00.000250 adds ".000250"; a whole second adds nothing.
    const long long micros = now.time_of_day().total_microseconds() % 1000000;
    if (micros != 0) {
        char text[16];
        std::snprintf(text, sizeof text, ".%06lld", micros);
        result += text;
    }
    return result;
}
