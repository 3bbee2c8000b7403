#pragma once

// The names in a recording's log file: the element `samples` holds one `value` per recorded
// item, naming its data-point `path`, and then one `row` per sample with its `dtime`.
namespace logfile {

inline constexpr const char* samples = "samples";
inline constexpr const char* value = "value";
inline constexpr const char* path = "path";
inline constexpr const char* row = "row";
inline constexpr const char* dtime = "dtime";

} // namespace logfile
