#pragma once

#include "Bytes.h"

#include <cstdint>
#include <functional>
#include <string>

namespace xls {

// Where the sheets' cells wait until the workbook is closed: the format wants the shared
// strings, which grow with every sheet, in front of all sheets, so the sheets cannot go to
// the output as they are written. An unnamed temporary file in the output's folder (so it
// lives on the output's file system, not in a small /tmp) holds them and disappears with
// this object, whatever happens; memory stays flat in the number of rows.
class SpillFile {
public:
    explicit SpillFile(const std::string& besidePath);
    ~SpillFile();
    SpillFile(const SpillFile&) = delete;
    SpillFile& operator=(const SpillFile&) = delete;

    void append(const Bytes& bytes);
    // Bytes appended so far: the position the next append starts at.
    std::uint64_t size() const { return written_ + buffer_.size(); }

    // Hands the range [from, to) to sink in pieces, in order.
    void copy(std::uint64_t from, std::uint64_t to, const std::function<void(const std::uint8_t*, std::size_t)>& sink);

private:
    void flush();

    int fd_ = -1;
    std::uint64_t written_ = 0;
    Bytes buffer_;
};

} // namespace xls
