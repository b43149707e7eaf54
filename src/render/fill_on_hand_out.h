#pragma once
// The fill of a block of device memory, laid down a page at a time: a page
// gets the fill byte when the first piece handed out on it reaches it, so the
// pages nobody is given stay as the host gave them (untouched, not resident).
// Every byte of a piece reads the fill when it is handed out unless it was
// written since its page was filled; a page is filled once, so memory handed
// out again keeps what was written to it.
#include <cstddef>
#include <cstdint>
#include <vector>

class FillOnHandOut {
 public:
  static constexpr size_t kPageBytes = 4096;

  // Covers [base, base + bytes) with `fill`, no page filled yet.
  void Cover(uint8_t* base, size_t bytes, uint8_t fill);
  // Forgets the block.
  void Clear();
  // Fills the pages the piece [offset, offset + size) reaches that are not
  // filled yet (only their bytes inside the block).
  void HandOut(size_t offset, size_t size) {
    if (size == 0 || offset >= bytes_) return;
    const size_t first = Page(offset);
    const size_t last = Page(offset + size - 1 < bytes_ ? offset + size - 1 : bytes_ - 1);
    for (size_t page = first; page <= last; ++page)
      if ((filled_[page / 64] >> (page % 64) & 1u) == 0) FillPage(page);
  }

 private:
  // Host pages are counted from the one holding the block's first byte.
  size_t Page(size_t offset) const { return (lead_ + offset) / kPageBytes; }
  void FillPage(size_t page);

  uint8_t* base_ = nullptr;
  size_t bytes_ = 0;
  // Bytes between the start of the first page and the block.
  size_t lead_ = 0;
  uint8_t fill_ = 0;
  std::vector<uint64_t> filled_;
};
