#pragma once

#include <boost/filesystem/path.hpp>

#include <string_view>
#include <system_error>

#include <sys/types.h>

// Writes that either reach the disk whole or leave the file as it was: a full disk, a
// file-size limit (EFBIG; the server ignores SIGXFSZ) or any other failure of write(2) never
// leaves a torn piece behind.

// Writes `data` at `offset` of the open file. On failure the file is cut back to `offset`
// and the error is returned.
std::error_code writeWholeAt(int fd, std::string_view data, off_t offset);

// Creates or truncates `file` and writes `data` into it. On failure the file is removed, as
// the readers of a measurement folder take a missing document for an unfinished one.
std::error_code writeWholeFile(const boost::filesystem::path& file, std::string_view data);
