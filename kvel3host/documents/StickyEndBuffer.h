#pragma once

#include <boost/filesystem/path.hpp>

#include <fstream>
#include <memory>
#include <streambuf>

// A read-only stream buffer over a file that another thread may still be appending to
// (the recorder's current log file). Once the end of the file has been met it stays the
// end: a reader never sees data that arrived after it was told the input had ended, so
// what it reads is one prefix of the file, not a prefix with a later piece glued on.
class StickyEndBuffer : public std::streambuf {
public:
    explicit StickyEndBuffer(const boost::filesystem::path& file);
    StickyEndBuffer(const StickyEndBuffer&) = delete;
    StickyEndBuffer& operator=(const StickyEndBuffer&) = delete;

    bool isOpen() const { return file.is_open(); }

protected:
    int_type underflow() override;

private:
    std::filebuf file;
    std::unique_ptr<char[]> chunk;
    bool ended = false;
};
