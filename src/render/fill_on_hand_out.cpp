/*
 * Marks the pages of a covered block in a bitmap and fills each one once, clipped to the block.
 */
#include "render/fill_on_hand_out.h"

#include <algorithm>
#include <cstring>

void FillOnHandOut::Cover(uint8_t* base, size_t bytes, uint8_t fill) {
  base_ = base;
  bytes_ = base != nullptr ? bytes : 0;
  lead_ = reinterpret_cast<uintptr_t>(base) % kPageBytes;
  fill_ = fill;
  const size_t pages = bytes_ == 0 ? 0 : Page(bytes_ - 1) + 1;
  filled_.assign((pages + 63) / 64, 0);
}

void FillOnHandOut::Clear() { Cover(nullptr, 0, 0); }

void FillOnHandOut::FillPage(size_t page) {
  filled_[page / 64] |= uint64_t{1} << (page % 64);
  // The page's bytes that belong to the block.
  const size_t begin = page * kPageBytes > lead_ ? page * kPageBytes - lead_ : 0;
  // With a lead of 256, page 0 ends at block offset 3840, where page 1 begins.
  const size_t end = std::min(bytes_, (page + 1) * kPageBytes - lead_);
  std::memset(base_ + begin, fill_, end - begin);
}
