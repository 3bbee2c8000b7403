#include "DpSession.h"

#include <algorithm>

namespace {

// A text's length goes before it in groups of seven bits, lowest first, the top bit of a
// byte set when another follows: one byte for the texts of a recording.
constexpr unsigned lengthBits = 7;
constexpr unsigned char moreLength = 0x80;

// The length at text, and text moved to the first byte behind it.
std::size_t unpackLength(const unsigned char*& text)
{
    std::size_t size = 0;
    for (unsigned shift = 0;; shift += lengthBits) {
        const unsigned char byte = *text++;
        size |= std::size_t(byte & (moreLength - 1)) << shift;
        if (!(byte & moreLength))
            return size;
    }
}

// Rough sizes for reserveFor: a row of a recording takes at least this many bytes of its
// document, and the texts of its values take in the arena what they took there (a length
// byte where the document had a blank).
constexpr std::uint64_t documentBytesPerRow = 32;
constexpr std::uint64_t largestRowReserve = std::uint64_t(1) << 30; // bytes of rows

} // namespace

std::size_t DpEntryVector::packedSize(std::size_t size)
{
    std::size_t bytes = size + 1;
    for (std::size_t rest = size >> lengthBits; rest != 0; rest >>= lengthBits)
        ++bytes;
    return bytes;
}

unsigned char* DpEntryVector::packValue(unsigned char* to, std::string_view text)
{
    std::size_t rest = text.size();
    while (rest >= moreLength) {
        *to++ = static_cast<unsigned char>(rest | moreLength);
        rest >>= lengthBits;
    }
    *to++ = static_cast<unsigned char>(rest);
    return std::copy(text.begin(), text.end(), to);
}

DpEntry DpEntryVector::const_iterator::operator*() const
{
    const unsigned char* start = text;
    const std::size_t size = unpackLength(start);
    return {*column, std::string_view(reinterpret_cast<const char*>(start), size)};
}

DpEntryVector::const_iterator& DpEntryVector::const_iterator::operator++()
{
    const std::size_t size = unpackLength(text);
    text += size;
    ++column;
    return *this;
}

void DpSession::reserveFor(std::uint64_t documentBytes)
{
    arena.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(documentBytes, Arena::largestReserve)));
    const std::uint64_t newRows = std::min(documentBytes / documentBytesPerRow, largestRowReserve / sizeof(DpRow));
    const std::size_t wanted = rows.size() + static_cast<std::size_t>(newRows);
    // Grown at least twice over, so that a conversion of many documents does not move the
    // rows of the first ones again for each.
    if (wanted > rows.capacity())
        rows.reserve(std::max(wanted, 2 * rows.capacity()));
}

void DpSession::orderRows(std::size_t from) noexcept
{
    const auto byTime = [](const DpRow& a, const DpRow& b) { return a.first < b.first; };
    const auto middle = rows.begin() + static_cast<std::ptrdiff_t>(from);
    // A recording's rows come in time order: then there is nothing to do.
    if (std::is_sorted(middle, rows.end(), byTime) &&
        (middle == rows.begin() || middle == rows.end() || !byTime(*middle, *std::prev(middle))))
        return;
    std::stable_sort(middle, rows.end(), byTime);
    std::inplace_merge(rows.begin(), middle, rows.end(), byTime);
}
