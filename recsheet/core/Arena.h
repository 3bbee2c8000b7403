#pragma once

#include <cstddef>
#include <type_traits>
#include <vector>

// Storage for the many small pieces of one session that live as long as it does: handed
// out in order from a few large blocks (huge pages once they are large, see BulkMemory.h)
// and given back all at once when the arena goes. Pieces never move, so pointers to them
// stay valid when the arena is moved.
class Arena {
public:
    Arena() = default;
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;
    Arena(Arena&& other) noexcept;
    Arena& operator=(Arena&& other) noexcept;
    ~Arena();

    // Room for count objects of T, not constructed. They are never destroyed, so T must not
    // need it.
    template <class T>
    T* allocate(std::size_t count)
    {
        static_assert(std::is_trivially_destructible<T>::value, "arena objects are never destroyed");
        static_assert(alignof(T) <= alignof(std::max_align_t), "blocks are aligned for ordinary types only");
        return static_cast<T*>(take(count * sizeof(T), alignof(T)));
    }

    // Makes the pieces to come take at least bytes from one block: a store whose size is
    // known roughly asks for it once instead of growing block by block. Sizes beyond
    // largestReserve are taken as that.
    void reserve(std::size_t bytes);

    // Bytes taken from the system (blocks, whether used up or not).
    std::size_t capacity() const;

    static constexpr std::size_t firstBlock = std::size_t(64) << 10;
    static constexpr std::size_t largestBlock = std::size_t(64) << 20;
    static constexpr std::size_t largestReserve = std::size_t(1) << 30;

private:
    struct Block {
        char* data;
        std::size_t size;
    };

    void* take(std::size_t bytes, std::size_t alignment);
    std::size_t grownBlock() const;
    void addBlock(std::size_t bytes);
    void release() noexcept;

    std::vector<Block> blocks;
    char* next = nullptr; // the free part of the last block
    char* end = nullptr;
};
