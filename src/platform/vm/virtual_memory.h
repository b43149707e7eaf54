#pragma once
// Virtual memory of the host: address ranges reserved up front and committed
// (made usable) piece by piece, the way the console kernel hands out memory.
// Committed pages read as zero the first time they are touched after a
// reserve or a decommit.
#include <cstddef>

namespace platform::vm {

// Size of a page; commits and decommits work in whole pages.
size_t PageSize();

// Reserves `size` bytes of address space that cannot be touched yet. Returns
// null when the host refuses. The range is page aligned.
void* Reserve(size_t size);
// Reserves at least `size` bytes like Reserve, aligned to the host's huge
// pages and advised to use them where the host offers them (the alignment
// costs address space only). Stores the bytes reserved in `reserved`; release
// them with Release. Null when the host refuses.
void* ReserveHuge(size_t size, size_t* reserved);
// Makes [address, address + size) readable and writable. The range is widened
// to whole pages. Returns false when the host refuses.
bool Commit(void* address, size_t size);
// Gives the pages of [address, address + size) back to the host and makes the
// range untouchable again; their contents are lost. Widened to whole pages
// inside the range's first and last page.
void Decommit(void* address, size_t size);
// Gives the pages that lie wholly inside [address, address + size) back to
// the host; the range stays usable and those pages read as zero when next
// touched (the partial pages at its ends are left as they are). For memory
// of any kind: reserved, static or from the heap.
void Discard(void* address, size_t size);
// Gives back a whole range obtained from Reserve.
void Release(void* address, size_t size);

}  // namespace platform::vm
