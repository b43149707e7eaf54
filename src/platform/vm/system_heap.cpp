#include "platform/vm/system_heap.h"

#include <malloc.h>

#include <cstdlib>

namespace platform {

void* SystemHeapAlloc(size_t size) { return std::malloc(size == 0 ? 1 : size); }

void SystemHeapFree(void* address) { std::free(address); }

size_t SystemHeapSize(void* address) {
  return address == nullptr ? 0 : malloc_usable_size(address);
}

void GiveBackLargeBlocks() {
  constexpr int kLargeBlock = 128 * 1024;
  mallopt(M_MMAP_THRESHOLD, kLargeBlock);
  mallopt(M_TRIM_THRESHOLD, kLargeBlock);
  // No pad: a trim gives back the whole free end.
  mallopt(M_TOP_PAD, 0);
}

}  // namespace platform
