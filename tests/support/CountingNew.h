#pragma once

// A binary that links CountingNew.cpp has its global operator new replaced by one that
// counts the calls made on a thread while that thread's flag is set, and the bytes: those
// taken less those given back on that thread meanwhile (as the allocator sizes the blocks),
// and the most that sum reached.

namespace alloccount {

extern thread_local bool counting;
extern thread_local long allocations;
extern thread_local long long heldBytes;
extern thread_local long long peakBytes;

} // namespace alloccount
