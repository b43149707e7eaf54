/*
 * Hands out consecutive pieces of one address range by advancing an offset, and commits pages
 * behind it in larger steps. The offset returns to zero when DecommitAll drops everything, so
 * pointers handed out earlier are dead after that call.
 */
#include "core/memory/pool_arena.h"

#include "core/memory/mem_fatal.h"
#include "platform/vm/virtual_memory.h"

namespace {

constexpr size_t kCommitStep = 64 * 1024;

}  // namespace

CPoolArena::CPoolArena(size_t reserveBytes) : ownsRange_(true) {
  const size_t page = platform::vm::PageSize();
  reserved_ = (reserveBytes + page - 1) / page * page;
  start_ = static_cast<uint8_t*>(platform::vm::Reserve(reserved_));
  if (start_ == nullptr) reserved_ = 0;
}

CPoolArena::CPoolArena(void* start, size_t bytes)
    : start_(static_cast<uint8_t*>(start)), reserved_(start ? bytes : 0) {}

CPoolArena::~CPoolArena() {
  if (ownsRange_) platform::vm::Release(start_, reserved_);
}

void* CPoolArena::Alloc(size_t size, CAllocator** owner) {
  const size_t rounded = (size + 15) & ~size_t{15};
  // The first test catches a size near the maximum wrapping to a small value. The second subtracts
  // instead of adding, so it cannot overflow.
  if (rounded < size || rounded > reserved_ - committed_) MemFatal(kMemFatalOutOfMemory);
  const size_t end = committed_ + rounded;
  if (end > pagesCommitted_) {
    // An end of 70000 commits up to 131072 if the range allows, so later requests below that need
    // no further commit.
    size_t target = (end + kCommitStep - 1) / kCommitStep * kCommitStep;
    if (target > reserved_) target = reserved_;
    if (!platform::vm::Commit(start_ + pagesCommitted_, target - pagesCommitted_)) {
      MemFatal(kMemFatalOutOfMemory);
    }
    pagesCommitted_ = target;
  }
  void* block = start_ + committed_;
  committed_ = end;
  if (owner != nullptr) *owner = this;
  return block;
}

bool CPoolArena::Free(void*) { return true; }

void CPoolArena::DecommitAll() {
  platform::vm::Decommit(start_, pagesCommitted_);
  pagesCommitted_ = 0;
  committed_ = 0;
}
