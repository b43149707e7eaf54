#include "platform/vm/virtual_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace platform::vm {
namespace {

struct PageRange {
  uintptr_t begin;
  uintptr_t end;
};

PageRange Widen(void* address, size_t size) {
  const uintptr_t page = PageSize();
  const uintptr_t a = reinterpret_cast<uintptr_t>(address);
  return {a & ~(page - 1), (a + size + page - 1) & ~(page - 1)};
}

}  // namespace

size_t PageSize() {
  static const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return page;
}

void* Reserve(size_t size) {
  if (size == 0) return nullptr;
  void* p = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  return p == MAP_FAILED ? nullptr : p;
}

bool Commit(void* address, size_t size) {
  if (size == 0) return true;
  const PageRange r = Widen(address, size);
  return mprotect(reinterpret_cast<void*>(r.begin), r.end - r.begin, PROT_READ | PROT_WRITE) == 0;
}

void Decommit(void* address, size_t size) {
  if (size == 0) return;
  const PageRange r = Widen(address, size);
  void* p = reinterpret_cast<void*>(r.begin);
  madvise(p, r.end - r.begin, MADV_DONTNEED);
  mprotect(p, r.end - r.begin, PROT_NONE);
}

void Release(void* address, size_t size) {
  if (address != nullptr && size != 0) munmap(address, size);
}

}  // namespace platform::vm
