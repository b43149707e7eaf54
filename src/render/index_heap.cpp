/*
 * Hands out blocks of 16-bit indices from two sources chosen by bit 0 of the lock flags.
 * Persistent blocks get their own allocations and last until ReleaseBlock. Frame blocks are carved
 * in sequence from a page of records and a page of indices, and both positions only move forward
 * until FrameReset rewinds them. A frame that overflows a page continues in the next slot, and the
 * reset then merges the used slots into one larger page.
 */
#include "render/index_heap.h"

#include <algorithm>

#include "core/debug/log.h"
#include "core/memory/mem_alloc.h"

CIndexHeap::CIndexHeap() {
  record_pages_[0].records = static_cast<IndexBlock*>(MemAlloc(sizeof(IndexBlock) * kRecordsPerPage));
  record_pages_[0].capacity = record_pages_[0].records ? kRecordsPerPage : 0;
  index_pages_[0].indices = static_cast<uint16_t*>(MemAlloc(sizeof(uint16_t) * kIndicesPerPage));
  index_pages_[0].capacity = index_pages_[0].indices ? kIndicesPerPage : 0;
}

CIndexHeap::~CIndexHeap() { ReleaseAll(); }

// Raises the page total and its high-water mark. The constructor's pages don't pass through here:
// both counters start at 1024 * 2 + 1536 = 3584 bytes, which already covers them.
void CIndexHeap::Hold(uint32_t bytes) {
  held_bytes_ += bytes;
  peak_bytes_ = std::max(peak_bytes_, held_bytes_);
}

IndexBlock* CIndexHeap::Alloc(uint32_t count, uint8_t lockFlags) {
  if ((lockFlags & 0x1) == 0) {
    auto* block = static_cast<IndexBlock*>(MemAlloc(sizeof(IndexBlock)));
    if (!block) return nullptr;
    // A request for zero indices still allocates room for one, while the block's count stays 0.
    block->data = static_cast<uint16_t*>(MemAlloc(sizeof(uint16_t) * std::max<uint32_t>(count, 1)));
    block->count = count;
    block->flags = lockFlags;
    persistent_bytes_ += count * 2 + kRecordBytes;
    return block;
  }
  // A record of the current record page, or of a new page in the next slot.
  RecordPage* records = &record_pages_[current_record_page_];
  // A capacity of 0 marks an empty slot, which is filled below rather than skipped; this is also
  // how slot 0 comes back after ReleaseAll.
  if (records->capacity != 0 && records_used_ == records->capacity) {
    if (current_record_page_ + 1 >= kPages) {
      LOG_ERROR(logcat::kRender, "index heap: a frame needs more than %d record pages", kPages);
      return nullptr;
    }
    ++current_record_page_;
    records_used_ = 0;
    records = &record_pages_[current_record_page_];
  }
  if (records->capacity == 0) {
    records->records = static_cast<IndexBlock*>(MemAlloc(sizeof(IndexBlock) * kRecordsPerPage));
    records->capacity = kRecordsPerPage;
    Hold(kRecordPageBytes);
  }
  // The indices: from the current index page, or a page in the next slot.
  IndexPage* indices = &index_pages_[current_index_page_];
  // A block never straddles two pages, so the rest of the current page stays unused until the
  // reset. On a fresh page of 1024, a request for 3000 moves to slot 1, which is then made 3000
  // long.
  if (indices->capacity != 0 && indices_used_ + count > indices->capacity) {
    if (current_index_page_ + 1 >= kPages) {
      LOG_ERROR(logcat::kRender, "index heap: a frame needs more than %d index pages", kPages);
      return nullptr;
    }
    ++current_index_page_;
    indices_used_ = 0;
    indices = &index_pages_[current_index_page_];
  }
  if (indices->capacity == 0) {
    const uint32_t capacity = std::max(count, kIndicesPerPage);
    indices->indices = static_cast<uint16_t*>(MemAlloc(sizeof(uint16_t) * capacity));
    indices->capacity = capacity;
    Hold(capacity * 2);
  }
  // The record is taken only once the index space is settled, so running out of index pages uses
  // up no record.
  IndexBlock* block = &records->records[records_used_++];
  block->data = indices->indices + indices_used_;
  block->count = count;
  block->flags = lockFlags;
  indices_used_ += count;
  frame_bytes_ += count * 2 + kRecordBytes;
  return block;
}

void CIndexHeap::ReleaseBlock(IndexBlock* block) {
  if (!block || (block->flags & IndexBlock::kFromFramePage)) return;
  // Clamped so that freeing a block after ReleaseAll has zeroed the counter can't wrap it below
  // zero.
  persistent_bytes_ -= std::min(persistent_bytes_, block->count * 2 + kRecordBytes);
  MemFree(block->data);
  MemFree(block);
}

// Ends the life of every frame block: their storage is reused or freed here, so no pointer to one
// may be kept past this call. Two index pages of 1024 become one of 2048.
void CIndexHeap::FrameReset() {
  if (current_record_page_ > 0) {
    uint32_t capacity = 0;
    for (int i = 0; i <= current_record_page_; ++i) {
      capacity += record_pages_[i].capacity;
      MemFree(record_pages_[i].records);
      record_pages_[i] = RecordPage{};
    }
    record_pages_[0].records = static_cast<IndexBlock*>(MemAlloc(sizeof(IndexBlock) * capacity));
    for (uint32_t i = 0; i < capacity; ++i) record_pages_[0].records[i] = IndexBlock{};
    record_pages_[0].capacity = capacity;
  }
  if (current_index_page_ > 0) {
    uint32_t capacity = 0;
    for (int i = 0; i <= current_index_page_; ++i) {
      capacity += index_pages_[i].capacity;
      MemFree(index_pages_[i].indices);
      index_pages_[i] = IndexPage{};
    }
    index_pages_[0].indices = static_cast<uint16_t*>(MemAlloc(sizeof(uint16_t) * capacity));
    index_pages_[0].capacity = capacity;
  }
  current_record_page_ = 0;
  current_index_page_ = 0;
  records_used_ = 0;
  indices_used_ = 0;
  frame_bytes_ = 0;
  // Recomputed from the merged pages; the peak is left as it was.
  held_bytes_ = index_pages_[0].capacity * 2 + record_pages_[0].capacity * kRecordBytes;
}

// Persistent blocks are in no list here, so only their byte counter is cleared; their holders
// still free them through ReleaseBlock.
void CIndexHeap::ReleaseAll() {
  for (RecordPage& page : record_pages_) {
    MemFree(page.records);
    page = RecordPage{};
  }
  for (IndexPage& page : index_pages_) {
    MemFree(page.indices);
    page = IndexPage{};
  }
  current_record_page_ = 0;
  current_index_page_ = 0;
  records_used_ = 0;
  indices_used_ = 0;
  held_bytes_ = 0;
  frame_bytes_ = 0;
  peak_bytes_ = 0;
  persistent_bytes_ = 0;
}
