#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

class FolderEntry;

// A value text that its item refuses although every element converts: an over-long hex text,
// or another number of elements than the item has. The item has traced why on standard
// error; what() holds the same words.
class ValueRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The values of one write request or upload, converted and checked against their items before
// any of them is set: add() every value first, then apply() them all. A value that fails in
// add() throws, and since nothing was set or marked yet, the request changes nothing.
class ValueWrites {
public:
    // Converts `text` for `item` and keeps the bytes. Throws boost::bad_lexical_cast for an
    // element that does not convert and ValueRefused for a text the item refuses.
    void add(FolderEntry& item, const std::string& text);
    // Stores every value in its bank image and marks it for writing, in the order added (a
    // later value of the same item wins).
    void apply() const;
    bool empty() const { return values_.empty(); }

private:
    std::vector<std::pair<FolderEntry*, std::vector<std::uint8_t>>> values_;
};
