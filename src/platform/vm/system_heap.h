#pragma once
// The host's own allocator: what the platform libraries use when the game does
// not serve them, and the process heap of the voice codec.
#include <cstddef>

namespace platform {

// A block of at least `size` bytes aligned to 16, or null.
void* SystemHeapAlloc(size_t size);
// Gives back a block of SystemHeapAlloc; null is ignored.
void SystemHeapFree(void* address);
// Usable size of a block of SystemHeapAlloc (0 for null).
size_t SystemHeapSize(void* address);

}  // namespace platform
