#include "BulkMemory.h"

#include <cstdint>

#include <sys/mman.h>

namespace {

// bytes (whole units) aligned to a unit.
void* mapAligned(std::size_t bytes)
{
    // The system aligns a mapping to its small pages only: map a unit more and give back
    // what stands before and after the aligned part.
    const std::size_t mapped = bytes + bulkUnit;
    void* const whole = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (whole == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(whole);
    const std::uintptr_t aligned = (start + bulkUnit - 1) / bulkUnit * bulkUnit;
    if (aligned > start)
        ::munmap(whole, aligned - start);
    const std::size_t tail = start + mapped - (aligned + bytes);
    if (tail > 0)
        ::munmap(reinterpret_cast<void*>(aligned + bytes), tail);
    void* const memory = reinterpret_cast<void*>(aligned);
    // Advice only: without huge pages the memory is ordinary.
    ::madvise(memory, bytes, MADV_HUGEPAGE);
    return memory;
}

} // namespace

std::size_t bulkCapacity(std::size_t bytes)
{
    if (bytes < bulkUnit)
        return bytes;
    if (bytes > std::size_t(-1) - 2 * bulkUnit)
        throw std::bad_alloc();
    return (bytes + bulkUnit - 1) / bulkUnit * bulkUnit;
}

void* allocateBulk(std::size_t bytes)
{
    if (bytes < bulkUnit)
        return ::operator new(bytes);
    return mapAligned(bulkCapacity(bytes));
}

void freeBulk(void* memory, std::size_t bytes) noexcept
{
    if (bytes < bulkUnit)
        ::operator delete(memory);
    else
        ::munmap(memory, bulkCapacity(bytes));
}
