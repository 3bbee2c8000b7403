#pragma once

#include <cstddef>
#include <new>

// Memory for the large stores of an import. What is at least a huge page (bulkUnit) is
// mapped from the system in whole huge pages and advised to be backed by them: on a virtual
// machine the first touch of each fresh 4 KiB page can cost more than the import's own work
// on it, and a huge page is touched once for 512 of them. Where the system gives no huge
// pages the memory is ordinary and works the same. Smaller requests come from the heap.

constexpr std::size_t bulkUnit = std::size_t(2) << 20;

// What allocateBulk gives for a request of bytes: that many from the heap, whole huge
// pages when mapped.
std::size_t bulkCapacity(std::size_t bytes);
// bulkCapacity(bytes) of memory aligned for any ordinary type (to bulkUnit when mapped);
// throws std::bad_alloc when the system has none.
void* allocateBulk(std::size_t bytes);
// Gives back what allocateBulk returned, with the size asked for or its capacity.
void freeBulk(void* memory, std::size_t bytes) noexcept;

// A standard allocator over allocateBulk: a vector that grows large gets huge pages.
template <class T>
class BulkAllocator {
public:
    using value_type = T;

    BulkAllocator() = default;
    template <class U>
    BulkAllocator(const BulkAllocator<U>&) noexcept
    {}

    T* allocate(std::size_t n)
    {
        if (n > std::size_t(-1) / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T*>(allocateBulk(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { freeBulk(p, n * sizeof(T)); }

    template <class U>
    bool operator==(const BulkAllocator<U>&) const noexcept
    {
        return true;
    }
    template <class U>
    bool operator!=(const BulkAllocator<U>&) const noexcept
    {
        return false;
    }
};
