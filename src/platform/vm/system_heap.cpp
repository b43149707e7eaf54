#include "platform/vm/system_heap.h"

#include <malloc.h>

#include <cstdlib>

namespace platform {

void* SystemHeapAlloc(size_t size) { return std::malloc(size == 0 ? 1 : size); }

void SystemHeapFree(void* address) { std::free(address); }

size_t SystemHeapSize(void* address) {
  return address == nullptr ? 0 : malloc_usable_size(address);
}

}  // namespace platform
