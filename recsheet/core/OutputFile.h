#pragma once

#include <string>

// An output file that appears whole or not at all: the writers write a temporary file in
// the target's folder, which commit() flushes to the disk and renames over the target. An
// abort or a failure before that leaves an existing target as it was and no half-written
// file behind: the temporary file goes with this object.
class OutputFile {
public:
    // Creates the empty temporary file; throws errUnableToOpenOutputFile when the folder
    // does not take it.
    explicit OutputFile(std::string target);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // The temporary file, and a descriptor open on it for writing.
    const std::string& path() const { return temporary; }
    int descriptor() const { return fd; }

    // Writes all of data; throws errUnableToWriteOutputFile with the reason on failure.
    void write(const char* data, std::size_t size);
    // Throws errUnableToWriteOutputFile with the reason on failure; the target is then
    // untouched.
    void commit();

private:
    [[noreturn]] void writeFailed(int error);

    std::string target;
    std::string temporary;
    int fd = -1;
    bool committed = false;
};
