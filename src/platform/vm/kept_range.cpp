#include "platform/vm/kept_range.h"

#include "platform/vm/virtual_memory.h"

namespace platform::vm {

uint8_t* KeptRange::Acquire(size_t size) {
  const size_t page = PageSize();
  const size_t wanted = (size + page - 1) / page * page;
  if (wanted == 0) return nullptr;
  if (wanted > reserved_) {
    Release();
    start_ = static_cast<uint8_t*>(ReserveHuge(wanted, &reserved_));
    if (start_ == nullptr) {
      reserved_ = 0;
      return nullptr;
    }
  } else if (committed_ > wanted) {
    Decommit(start_ + wanted, committed_ - wanted);
  }
  // Pages given back in between (a tail trimmed by the user) come back too;
  // pages still committed keep what they hold.
  if (!Commit(start_, wanted)) {
    Release();
    return nullptr;
  }
  committed_ = wanted;
  return start_;
}

void KeptRange::Release() {
  if (start_ != nullptr) vm::Release(start_, reserved_);
  start_ = nullptr;
  reserved_ = 0;
  committed_ = 0;
}

}  // namespace platform::vm
