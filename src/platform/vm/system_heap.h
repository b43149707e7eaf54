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
// From now on every block of 128 KB or more has pages of its own, given back
// to the host when it is freed, and free memory at the heap's end goes back
// past 128 KB, all of it: the host's allocator otherwise raises its threshold
// after the first large block freed and keeps what later large blocks leave
// behind, and keeps 128 KB of written pages at the heap's end after a trim
// (growth then asks the host for what it needs, in whole pages).
void GiveBackLargeBlocks();

}  // namespace platform
