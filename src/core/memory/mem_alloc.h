#pragma once
// Engine allocation entry points. Every engine allocation goes through these;
// the global operator new is never replaced.
#include <cstddef>

// Returns a block of `size` bytes, aligned to 16 bytes. Before the engine heap
// exists blocks come from the runtime heap; once it exists this never returns
// null.
void* MemAlloc(size_t size);
// Gives back a block from MemAlloc; null is ignored.
void MemFree(void* pointer);
