#pragma once
// MemAlloc for a block that must read zero.
#include <cstddef>

// A MemAlloc block of `size` bytes that reads zero. Only the part that may
// hold old data is cleared: engine-heap memory above the heap's highest top
// since its pages were last given back has never been written and reads zero
// already, so its pages stay untouched (not resident) until they are used.
// Null as MemAlloc returns null.
void* MemAllocZeroed(size_t size);
