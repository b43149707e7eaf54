#pragma once
// Index memory: persistent index blocks allocated one by one, and per-frame
// ones taken from pages of records and of indices that the frame reset
// coalesces, so that a frame's indices fit one page from the next frame on.
// The byte counters keep the heap's own figures (12 bytes a record, 1536 a
// record page).
#include <cstdint>

struct IndexBlock {
  static constexpr uint8_t kFromFramePage = 0x1;
  uint16_t* data = nullptr;
  uint32_t count = 0;
  uint8_t flags = 0;
};

class CIndexHeap {
 public:
  static constexpr int kPages = 64;
  static constexpr uint32_t kRecordsPerPage = 128;
  static constexpr uint32_t kIndicesPerPage = 1024;
  static constexpr uint32_t kRecordBytes = 12;
  static constexpr uint32_t kRecordPageBytes = 1536;
  static constexpr uint32_t kInitialHeldBytes = 3584;

  CIndexHeap();
  ~CIndexHeap();
  CIndexHeap(const CIndexHeap&) = delete;
  CIndexHeap& operator=(const CIndexHeap&) = delete;

  // A block of `count` indices: persistent (lock flags bit 0 clear; freed
  // with ReleaseBlock) or this frame's. Null when a frame would need more
  // than 64 pages.
  IndexBlock* Alloc(uint32_t count, uint8_t lockFlags);
  // Frees a persistent block; a frame block stays with its page.
  void ReleaseBlock(IndexBlock* block);
  void FrameReset();
  void ReleaseAll();

  uint32_t HeldBytes() const { return held_bytes_; }
  uint32_t FrameBytes() const { return frame_bytes_; }
  uint32_t PeakBytes() const { return peak_bytes_; }
  uint32_t PersistentBytes() const { return persistent_bytes_; }
  uint32_t RecordPageCapacity(int i) const { return i >= 0 && i < kPages ? record_pages_[i].capacity : 0; }
  uint32_t IndexPageCapacity(int i) const { return i >= 0 && i < kPages ? index_pages_[i].capacity : 0; }
  int CurrentRecordPage() const { return current_record_page_; }
  int CurrentIndexPage() const { return current_index_page_; }

 private:
  struct RecordPage {
    IndexBlock* records = nullptr;
    uint32_t capacity = 0;
  };
  struct IndexPage {
    uint16_t* indices = nullptr;
    uint32_t capacity = 0;
  };
  void Hold(uint32_t bytes);

  RecordPage record_pages_[kPages];
  IndexPage index_pages_[kPages];
  int current_record_page_ = 0;
  uint32_t records_used_ = 0;
  int current_index_page_ = 0;
  uint32_t indices_used_ = 0;
  uint32_t held_bytes_ = kInitialHeldBytes;
  uint32_t frame_bytes_ = 0;
  uint32_t peak_bytes_ = kInitialHeldBytes;
  uint32_t persistent_bytes_ = 0;
};
