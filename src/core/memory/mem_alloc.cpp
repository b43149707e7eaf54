#include "core/memory/mem_alloc.h"

#include <cstdlib>

// Interim runtime-heap implementation; the memory manager replaces it.
void* MemAlloc(size_t size) { return std::malloc(size ? size : 1); }
void MemFree(void* pointer) { std::free(pointer); }
