/*
 * Splits the use of address space into two stages: mmap first sets aside a range with no access,
 * then mprotect opens and closes pieces of it. Commit and Decommit round outward to whole pages,
 * while Discard rounds inward. Apart from the page size nothing is remembered, so the caller keeps
 * each address and size for Release.
 */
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
  // The masks need a page size that is a power of two. With 4096-byte pages, address 0x1234 and
  // size 0x1000 give 0x1000 to 0x3000.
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

void* ReserveHuge(size_t size, size_t* reserved) {
  constexpr size_t kHugePage = size_t{2} << 20;
  if (size == 0) return nullptr;
  const size_t bytes = (size + kHugePage - 1) / kHugePage * kHugePage;
  // Over-reserve by one huge page, then give back the unaligned ends.
  void* p = mmap(nullptr, bytes + kHugePage, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  const uintptr_t raw = reinterpret_cast<uintptr_t>(p);
  const uintptr_t aligned = (raw + kHugePage - 1) & ~(kHugePage - 1);
  // For 3 MB asked and a mapping at 3 MB, the kept range is 4 to 8 MB and 1 MB goes back at each
  // end.
  if (aligned > raw) munmap(p, aligned - raw);
  const uintptr_t end = raw + bytes + kHugePage;
  if (end > aligned + bytes) munmap(reinterpret_cast<void*>(aligned + bytes), end - (aligned + bytes));
#ifdef MADV_HUGEPAGE
  madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);  // advice only: ignored where not offered
#endif
  if (reserved != nullptr) *reserved = bytes;
  return reinterpret_cast<void*>(aligned);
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
  // Dropping the pages makes them read as zero after a later Commit; mprotect alone would keep
  // their contents.
  madvise(p, r.end - r.begin, MADV_DONTNEED);
  mprotect(p, r.end - r.begin, PROT_NONE);
}

void Discard(void* address, size_t size) {
  const uintptr_t page = PageSize();
  const uintptr_t a = reinterpret_cast<uintptr_t>(address);
  const uintptr_t begin = (a + page - 1) & ~(page - 1), end = (a + size) & ~(page - 1);
  // A range inside one page gives end below begin, and the test keeps the difference from
  // wrapping.
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
}

void Release(void* address, size_t size) {
  if (address != nullptr && size != 0) munmap(address, size);
}

}  // namespace platform::vm
