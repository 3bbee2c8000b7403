#include "recsheet/core/Arena.h"
#include "recsheet/core/BulkMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace {

struct Piece {
    unsigned char* at;
    std::size_t size;
    unsigned char fill;
};

// Pieces of mixed sizes and alignments, over several blocks and one larger than a block:
// each aligned for its type, and none overwriting another.
TEST(Arena, PiecesAreAlignedAndApartAcrossBlocks)
{
    Arena arena;
    std::vector<Piece> pieces;
    const std::size_t sizes[] = {1, 3, 8, 17, 1000, Arena::firstBlock + 5, 2, 40000};
    for (int round = 0; round < 40; ++round) {
        for (std::size_t size : sizes) {
            unsigned char* at = nullptr;
            if (round % 2 == 0) {
                at = arena.allocate<unsigned char>(size);
            } else {
                at = reinterpret_cast<unsigned char*>(arena.allocate<std::uint64_t>((size + 7) / 8));
                EXPECT_EQ(reinterpret_cast<std::uintptr_t>(at) % alignof(std::uint64_t), 0u);
            }
            const auto fill = static_cast<unsigned char>(pieces.size());
            std::memset(at, fill, size);
            pieces.push_back({at, size, fill});
        }
    }
    EXPECT_GT(arena.capacity(), 2 * bulkUnit) << "the test should reach mapped blocks";
    for (const Piece& p : pieces)
        for (std::size_t i = 0; i < p.size; ++i)
            ASSERT_EQ(p.at[i], p.fill);
}

TEST(Arena, AReserveIsTakenFromOneBlock)
{
    Arena arena;
    arena.allocate<char>(10);
    const std::size_t before = arena.capacity();
    arena.reserve(3 << 20);
    const std::size_t reserved = arena.capacity();
    EXPECT_GE(reserved - before, std::size_t(3) << 20);
    for (int i = 0; i < 3; ++i)
        arena.allocate<char>(1 << 20);
    EXPECT_EQ(arena.capacity(), reserved);
    arena.reserve(0);
    EXPECT_EQ(arena.capacity(), reserved);
}

// Pieces stay where they are when the arena moves; an arena moved onto gives back its own.
TEST(Arena, MovingKeepsThePieces)
{
    Arena first;
    char* text = first.allocate<char>(6);
    std::memcpy(text, "hello", 6);
    Arena second(std::move(first));
    EXPECT_STREQ(text, "hello");
    Arena third;
    third.allocate<char>(100);
    third = std::move(second);
    EXPECT_STREQ(text, "hello");
    EXPECT_EQ(first.capacity(), 0u);
    EXPECT_EQ(second.capacity(), 0u);
    EXPECT_NE(first.allocate<char>(1), nullptr) << "a moved-from arena starts again";
}

// A vector that outgrows the heap's sizes keeps its elements and gets aligned huge-page
// memory.
TEST(BulkAllocator, VectorsGrowIntoMappedMemory)
{
    std::vector<std::uint32_t, BulkAllocator<std::uint32_t>> numbers;
    const std::uint32_t count = 3 * bulkUnit / sizeof(std::uint32_t);
    for (std::uint32_t i = 0; i < count; ++i)
        numbers.push_back(i * 7);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(numbers.data()) % bulkUnit, 0u);
    for (std::uint32_t i = 0; i < count; ++i)
        ASSERT_EQ(numbers[i], i * 7);
    numbers.resize(3);
    numbers.shrink_to_fit();
    EXPECT_EQ(numbers.back(), 14u);
}

} // namespace
