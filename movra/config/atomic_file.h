#pragma once

#include <string>
#include <system_error>
#include <vector>

namespace movra::config {

// Replaces the file at path by one holding exactly bytes, so that a reader sees either the
// old content or the new, never a part: the bytes go to a temporary file in the same folder,
// are flushed to the disk and the temporary file is renamed over path. An existing file keeps
// its permissions and, where allowed, its owner and group; a symbolic link at path is written
// through. An existing file without write permission for its owner is not replaced: the error
// is permission_denied, also for a process that could write it.
// Returns the error of the step that failed, with the old file untouched and no temporary file
// left, or an empty code.
std::error_code replaceFileAtomically(const std::string& path, const std::string& bytes);

// Removes the temporary files that saves of path left behind when their process was killed
// half-way: those whose process has ended, and those of this process, so it must run before
// this process saves path for the first time. Temporary files of a save still running in
// another process are left alone. Returns the names of the files removed.
std::vector<std::string> removeStaleTemporaries(const std::string& path);

} // namespace movra::config
