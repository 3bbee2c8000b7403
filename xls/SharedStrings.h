#pragma once

#include "Bytes.h"

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

namespace xls {

// The shared-string table: every text cell of the workbook refers to its text by index, and
// each distinct text is stored once, in the globals ahead of the sheets. This table is what
// the writer holds in memory for a whole workbook.
class SharedStrings {
public:
    // The index of the text, added when it is new. The text must be valid UTF-8.
    std::uint32_t intern(std::string_view utf8);
    // One more text cell written (the table records how many there are in all).
    void countUse() { ++uses_; }
    std::uint32_t size() const { return static_cast<std::uint32_t>(texts_.size()); }

    // Appends the SST record, split into CONTINUE records where it outgrows one record, and
    // the EXTSST record that tells where every eighth or so string starts. out must hold the
    // workbook stream from its start: positions in it are stream positions.
    void write(Bytes& out) const;

private:
    // The texts in index order; a deque keeps each where it is, so the keys of index_ can
    // view them and a text already in the table costs one look-up and no copy.
    std::deque<std::string> texts_;
    std::unordered_map<std::string_view, std::uint32_t> index_;
    std::uint64_t uses_ = 0;
};

} // namespace xls
