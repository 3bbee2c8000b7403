#pragma once

#include <string>

// An output file that appears whole or not at all: the writers write a temporary file in
// the target's folder, which commit() flushes to the disk and renames over the target. An
// abort or a failure before that leaves an existing target as it was and no half-written
// file behind: the temporary file goes with this object, or with the program when a signal
// ends it (SignalCleanup.h).
//
// A target that exists keeps its mode; a new one gets the mode that the umask leaves of
// 0666. A target that is a symbolic link stays one: the file it points to is written (and
// made when the link dangles), its temporary file beside it.
class OutputFile {
public:
    // Creates the empty temporary file; throws the text of texts::unableToOpenOutputFile
    // with the target's name as given and the system's reason when its folder does not
    // take it.
    explicit OutputFile(const std::string& target);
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

    std::string target; // the file replaced: links followed
    std::string temporary;
    int fd = -1;
    bool committed = false;
};
