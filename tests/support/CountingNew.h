#pragma once

// A binary that links CountingNew.cpp has its global operator new replaced by one that
// counts the calls made on a thread while that thread's flag is set.

namespace alloccount {

extern thread_local bool counting;
extern thread_local long allocations;

} // namespace alloccount
