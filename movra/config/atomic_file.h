#pragma once

#include <string>

namespace movra::config {

// Replaces the file at path by one holding exactly bytes, so that a reader sees either the
// old content or the new, never a part: the bytes go to a temporary file in the same folder,
// are flushed to the disk and the temporary file is renamed over path. An existing file keeps
// its permissions and, where allowed, its owner; a symbolic link at path is written through.
// Returns false, with the old file untouched and no temporary file left, when any step fails.
bool replaceFileAtomically(const std::string& path, const std::string& bytes);

} // namespace movra::config
