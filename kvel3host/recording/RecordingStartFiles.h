#pragma once

#include <boost/date_time/posix_time/ptime.hpp>
#include <boost/filesystem/path.hpp>

#include <system_error>

class Device;

// The documents a recording writes into its measurement folder when it starts. Each file
// is created or truncated and written whole; one that cannot be written whole is left out
// and its error returned.

// `measurement.xml`, indented: the start time in UTC (with "Z") and local time, the
// interval in milliseconds and the samples asked for.
std::error_code writeMeasurementFile(const boost::filesystem::path& folder, const boost::posix_time::ptime& startTime,
                                     int msInterval, int sampleCount);

// `structure.xml`, indented: the device's whole data-point tree in its full structure form
// with the values its bank images hold now (no exchange); an empty `structure` element
// for a device without a tree. The caller holds the device lock.
std::error_code writeStructureFile(const boost::filesystem::path& folder, Device& device);
