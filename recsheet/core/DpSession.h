#pragma once

#include "Arena.h"
#include "BulkMemory.h"
#include "DpDescription.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <list>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// One imported value: the description of its column (one of `undescribed` when the
// column's path has none) and the value text as it stood in the document.
using DpEntry = std::pair<DpDescription*, std::string_view>;

// The values of one row, in column order: a view of what the session's arena holds, the
// row's column list and its value texts packed end to end, each behind its length. Entries
// are made as they are read, so walking them is the way to them.
class DpEntryVector {
public:
    class const_iterator {
    public:
        // Entries are made on the way, so it walks as an input iterator does (it may walk
        // again, from a copy).
        using iterator_category = std::input_iterator_tag;
        using value_type = DpEntry;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = DpEntry;

        const_iterator() = default;
        const_iterator(DpDescription* const* column, const unsigned char* text) : column(column), text(text) {}

        DpEntry operator*() const;
        const_iterator& operator++();
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const const_iterator& other) const { return column == other.column; }
        bool operator!=(const const_iterator& other) const { return column != other.column; }

    private:
        DpDescription* const* column = nullptr;
        const unsigned char* text = nullptr;
    };

    DpEntryVector() = default;
    // count columns from columns and the packed texts (see packValue) of as many values.
    DpEntryVector(DpDescription* const* columns, const unsigned char* texts, std::size_t count)
        : columns(columns), texts(texts), count(count)
    {}

    const_iterator begin() const { return {columns, texts}; }
    const_iterator end() const { return {columns + count, nullptr}; }
    std::size_t size() const { return count; }
    bool empty() const { return count == 0; }
    // The i-th entry, walked to from the first.
    DpEntry operator[](std::size_t i) const { return *std::next(begin(), static_cast<std::ptrdiff_t>(i)); }

    // Bytes that packValue takes for a text of size bytes.
    static std::size_t packedSize(std::size_t size);
    // Writes the text at `to` as the entries read it; returns the end of what it wrote.
    static unsigned char* packValue(unsigned char* to, std::string_view text);

private:
    DpDescription* const* columns = nullptr;
    const unsigned char* texts = nullptr;
    std::size_t count = 0;
};

// A row: its dtime text and its values.
using DpRow = std::pair<std::string, DpEntryVector>;

// Everything imported so far. The maps and rows point into dpList and the arena, whose
// elements never move; so a session is moved (which keeps them where they are) but never
// copied, since copies would point into the original. It is emptied as a whole, by
// assigning a new one.
struct DpSession {
    DpSession() = default;
    DpSession(const DpSession&) = delete;
    DpSession& operator=(const DpSession&) = delete;
    DpSession(DpSession&&) = default;
    DpSession& operator=(DpSession&&) = default;
    ~DpSession() = default;

    // Makes room, roughly, for what a document of that many bytes adds, so that the stores
    // do not grow step by step. Room a document leaves unused is address space, not memory.
    void reserveFor(std::uint64_t documentBytes);
    // Puts the rows from index `from` on, appended in import order, into place among those
    // before them, which are in order: by dtime text, byte-wise, equal keys in import order.
    void orderRows(std::size_t from) noexcept;

    // The `localtime` of the last `measurement` element imported.
    std::string localTime;
    // Every data point of the imported structures, in document order; owns them.
    std::list<DpDescription> dpList;
    // A description for each path that a `value` element named while no structure had
    // described it (DpDescription::undescribed), in the order they were met; owns them. Its
    // path is in pathByDp, and in dpByPath with a null description unless a structure
    // described the path later.
    std::list<DpDescription> undescribed;
    std::map<std::string, DpDescription*> undescribedByPath;
    // Values imported for each column description.
    std::map<DpDescription*, int> valueCount;
    // The rows' column lists and value texts.
    Arena arena;
    // The rows ordered by their dtime text, byte-wise; equal keys in import order.
    std::vector<DpRow, BulkAllocator<DpRow>> rows;
    // Path to the description last read for it; null for paths that only `value`
    // elements named.
    std::map<std::string, DpDescription*> dpByPath;
    // The path of every description, of dpList and of undescribed.
    std::map<DpDescription*, std::string> pathByDp;
};
