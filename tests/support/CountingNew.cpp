/*
 * Replaces the global allocation and deallocation functions: while the calling thread's counting
 * flag is set, each allocation adds to that thread's call count and held bytes and may raise its
 * peak. Each release subtracts the block's usable size. Every new form funnels into the plain
 * throwing operator new, and every delete form into released, so all blocks come from malloc and
 * go back to free.
 */
#include "CountingNew.h"

#include <algorithm>
#include <cstdlib>
#include <malloc.h>
#include <new>

namespace alloccount {

thread_local bool counting = false;
thread_local long allocations = 0;
thread_local long long heldBytes = 0;
thread_local long long peakBytes = 0;

} // namespace alloccount

namespace {

void released(void* p)
{
    // Uses malloc_usable_size, the same measure operator new adds, so a block taken and freed
    // while counting nets to zero.
    if (alloccount::counting && p != nullptr)
        alloccount::heldBytes -= static_cast<long long>(malloc_usable_size(p));
    std::free(p);
}

} // namespace

void* operator new(std::size_t size)
{
    // A zero-byte request still takes one byte, so new never hands back a null pointer for it.
    void* p = std::malloc(size ? size : 1);
    if (p == nullptr)
        throw std::bad_alloc();
    if (alloccount::counting) {
        ++alloccount::allocations;
        alloccount::heldBytes += static_cast<long long>(malloc_usable_size(p));
        // The peak only rises: with usable sizes 32, then that block freed, then 16, held ends at
        // 16 and peak stays 32.
        alloccount::peakBytes = std::max(alloccount::peakBytes, alloccount::heldBytes);
    }
    return p;
}

void* operator new[](std::size_t size)
{
    return ::operator new(size);
}

// The forms that return null rather than throw take their memory from the same place, since
// the deletes below give every block back to it.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return ::operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return ::operator new(size, std::nothrow);
}

void operator delete(void* p) noexcept
{
    released(p);
}

void operator delete[](void* p) noexcept
{
    released(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    released(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    released(p);
}

void operator delete(void* p, const std::nothrow_t&) noexcept
{
    released(p);
}

void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    released(p);
}
