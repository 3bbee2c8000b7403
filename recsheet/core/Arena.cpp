/*
 * Hands out pieces by moving next forward through the last block, and adds a block from
 * allocateBulk when a piece does not fit. Blocks are freed only all together, in release. Block
 * size doubles from firstBlock up to largestBlock, and a larger piece gets a block of its own. A
 * move hands the block list and cursor over and leaves the source empty.
 */
#include "Arena.h"

#include "BulkMemory.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <utility>

Arena::Arena(Arena&& other) noexcept
    : blocks(std::move(other.blocks)), next(std::exchange(other.next, nullptr)), end(std::exchange(other.end, nullptr))
{
    // Cleared so that the source's destructor frees nothing the target now owns.
    other.blocks.clear();
}

Arena& Arena::operator=(Arena&& other) noexcept
{
    if (this != &other) {
        release();
        blocks = std::move(other.blocks);
        other.blocks.clear();
        next = std::exchange(other.next, nullptr);
        end = std::exchange(other.end, nullptr);
    }
    return *this;
}

Arena::~Arena()
{
    release();
}

void Arena::release() noexcept
{
    for (const Block& block : blocks)
        freeBulk(block.data, block.size);
    blocks.clear();
    next = end = nullptr;
}

void* Arena::take(std::size_t bytes, std::size_t alignment)
{
    const auto address = reinterpret_cast<std::uintptr_t>(next);
    // Rounds up to the alignment: address 0x1003 with alignment 8 gives 0x1008.
    std::uintptr_t piece = (address + alignment - 1) / alignment * alignment;
    const auto limit = reinterpret_cast<std::uintptr_t>(end);
    // Comparing against limit - piece avoids overflowing piece + bytes; a null next means no block
    // yet. The rest of the old block stays unused.
    if (next == nullptr || piece > limit || bytes > limit - piece) {
        addBlock(std::max(grownBlock(), bytes));
        // The new block's start needs no rounding, since alloc
        piece = reinterpret_cast<std::uintptr_t>(next); // a block is aligned for any ordinary type
    }
    next = reinterpret_cast<char*>(piece + bytes);
    return reinterpret_cast<void*>(piece);
}

void Arena::reserve(std::size_t bytes)
{
    bytes = std::min(bytes, largestReserve);
    if (bytes > 0 && (next == nullptr || bytes > static_cast<std::size_t>(end - next)))
        addBlock(std::max(grownBlock(), bytes));
}

// Blocks double as the arena grows, up to the largest block; a larger piece gets a block of
// its own size.
std::size_t Arena::grownBlock() const
{
    return blocks.empty() ? firstBlock : std::min(blocks.back().size * 2, largestBlock);
}

void Arena::addBlock(std::size_t bytes)
{
    blocks.reserve(blocks.size() + 1); // so that the push below cannot lose the block
    bytes = bulkCapacity(bytes);
    Block block{static_cast<char*>(allocateBulk(bytes)), bytes};
    blocks.push_back(block);
    next = block.data;
    end = block.data + bytes;
}

std::size_t Arena::capacity() const
{
    std::size_t bytes = 0;
    for (const Block& block : blocks)
        bytes += block.size;
    return bytes;
}
