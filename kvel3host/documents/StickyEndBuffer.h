#pragma once

#include <boost/filesystem/path.hpp>

#include <memory>
#include <streambuf>

// A read-only stream buffer over a file that another thread may still be appending to
// (the recorder's current log file). Once the end of the file has been met it stays the
// end: a reader never sees data that arrived after it was told the input had ended, so
// what it reads is one prefix of the file, not a prefix with a later piece glued on.
// A read error counts as the end.
class StickyEndBuffer : public std::streambuf {
public:
    // Reads no file: at its end from the start.
    StickyEndBuffer();
    explicit StickyEndBuffer(const boost::filesystem::path& file);
    ~StickyEndBuffer() override;
    StickyEndBuffer(const StickyEndBuffer&) = delete;
    StickyEndBuffer& operator=(const StickyEndBuffer&) = delete;

    // Closes the file read so far and reads `file` from its start, in the same buffer, so
    // one buffer serves a sequence of files; what was left unread of the one before is
    // gone. False, and at its end, when the file cannot be opened.
    bool open(const boost::filesystem::path& file);
    // At its end from now on; the file is closed.
    void close();
    bool isOpen() const { return descriptor >= 0; }

protected:
    int_type underflow() override;

private:
    int descriptor = -1;
    std::unique_ptr<char[]> chunk;
    bool ended = true;
};
