#pragma once

#include <boost/filesystem/path.hpp>

#include <cstddef>
#include <memory>
#include <streambuf>
#include <string_view>

// A read-only stream buffer over a file that another thread may still be appending to
// (the recorder's current log file). Once the end of the file has been met it stays the
// end: a reader never sees data that arrived after it was told the input had ended, so
// what it reads is one prefix of the file, not a prefix with a later piece glued on.
// A read error counts as the end, and is remembered (a folder in the place of the file
// just reads as empty).
//
// Besides the stream interface, a reader may scan the bytes in place: `unread` shows what
// has been taken from the file and not yet read, `skip` reads some of it, and `readMore`
// takes more of the file behind it. Bytes it put back with `putBack` are read next, by
// either interface.
class StickyEndBuffer : public std::streambuf {
public:
    // The most that can be taken from the file at once, and so the longest stretch of it
    // that a scanning reader can see whole.
    static constexpr std::size_t chunkSize = 64 * 1024;
    // The most that `putBack` takes.
    static constexpr std::size_t putBackRoom = 64;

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
    // The error number of a read error that ended the file last opened, else 0 (still told
    // after `close`).
    int readError() const { return readErrorNumber; }

    // What has been taken from the file and not yet read.
    std::string_view unread() const { return std::string_view(gptr(), static_cast<std::size_t>(egptr() - gptr())); }
    // Reads `n` bytes of `unread`.
    void skip(std::size_t n) { gbump(static_cast<int>(n)); }
    // Takes more of the file behind the unread bytes, which stay unread. False when nothing
    // more came: the file has ended (for good), or the unread bytes fill the whole chunk.
    bool readMore();
    // `bytes` (at most `putBackRoom` of them) are read next, before the unread ones.
    void putBack(std::string_view bytes);

protected:
    int_type underflow() override;

private:
    // Reads from the file into `chunk` from `at` on; false at the end of the file.
    bool fill(char* at);

    int descriptor = -1;
    // `putBackRoom` bytes, then the chunk that the file is read into.
    std::unique_ptr<char[]> storage;
    char* chunk;
    bool ended = true;
    int readErrorNumber = 0;
};
