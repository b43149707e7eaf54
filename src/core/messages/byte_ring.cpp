/*
 * Keeps queued records in one MemAlloc block as a linked list in arrival order: Push writes at
 * write_ and links the new record from newest_, Oldest exposes the payload in place, and Pop
 * follows the link. Popping the last record goes through Clear, so an empty ring has both offsets
 * at the base.
 */
#include "core/messages/byte_ring.h"

#include <cstring>

#include "core/memory/mem_alloc.h"

CByteRing::~CByteRing() { Release(); }

void CByteRing::Release() {
  MemFree(base_);
  base_ = nullptr;
  size_ = 0;
  Clear();
}

bool CByteRing::SetSize(uint32_t size) {
  if (size < kMinSize) size = kMinSize;
  if (size != size_) {
    auto* storage = static_cast<uint8_t*>(MemAlloc(size));
    if (!storage) return false;
    MemFree(base_);
    base_ = storage;
    size_ = size;
  }
  Clear();
  return true;
}

// Copies the records oldest first into a fresh ring, so this one stays untouched until all have
// fit. BytesInUse leaves out the spare byte: two 20-byte records pass the test for size 40, but
// the second fresh.Push fails and nothing changes.
bool CByteRing::Resize(uint32_t size) {
  if (size < kMinSize || size < BytesInUse()) return false;
  CByteRing fresh;
  if (!fresh.SetSize(size)) return false;
  if (!Empty()) {
    uint32_t at = read_;
    for (;;) {
      const uint32_t length = ReadWord(at);
      if (!fresh.Push(base_ + at + kHeaderSize, length)) return false;
      const uint32_t next = ReadWord(at + 4);
      if (next == 0) break;
      at = next - 1;
    }
  }
  MemFree(base_);
  base_ = fresh.base_;
  size_ = fresh.size_;
  write_ = fresh.write_;
  read_ = fresh.read_;
  newest_ = fresh.newest_;
  ++generation_;
  // Keeps fresh's destructor from freeing the block this ring has just taken over.
  fresh.base_ = nullptr;
  return true;
}

void CByteRing::Clear() {
  read_ = write_ = 0;
  newest_ = kNone;
  ++generation_;
}

uint32_t CByteRing::ReadWord(uint32_t offset) const {
  uint32_t value;
  std::memcpy(&value, base_ + offset, sizeof value);
  return value;
}

void CByteRing::WriteWord(uint32_t offset, uint32_t value) { std::memcpy(base_ + offset, &value, sizeof value); }

bool CByteRing::Push(const void* payload, uint32_t length) {
  if (size_ == 0 || !base_) return false;
  // Bounding the length first keeps the addition below from overflowing.
  if (length > size_ - kHeaderSize) return false;
  const uint32_t need = length + kHeaderSize;
  uint32_t at = write_;
  if (read_ > write_) {
    if (need > read_ - write_ - 1) return false;
  } else if (need > size_ - write_ - 1) {
    // Start again at the base, never over the oldest unread record.
    if (read_ == 0 || need > read_ - 1) return false;
    // With size 32, read_ 20 and write_ 28, a record of 12 bytes finds 3 usable behind and 19 in
    // front, so it lands at 0 and write_ becomes 12.
    at = 0;
  }
  if (newest_ != kNone) WriteWord(newest_ + 4, at + 1);
  WriteWord(at, length);
  WriteWord(at + 4, 0);
  if (length) std::memcpy(base_ + at + kHeaderSize, payload, length);
  newest_ = at;
  write_ = at + need;
  return true;
}

const uint8_t* CByteRing::Oldest(uint32_t& length) const {
  length = 0;
  if (Empty()) return nullptr;
  length = ReadWord(read_);
  return base_ + read_ + kHeaderSize;
}

void CByteRing::Pop() {
  if (Empty()) return;
  const uint32_t next = ReadWord(read_ + 4);
  if (next == 0) {
    Clear();
    return;
  }
  read_ = next - 1;
}

uint32_t CByteRing::RecordCount() const {
  uint32_t count = 0;
  if (Empty()) return 0;
  for (uint32_t at = read_;;) {
    ++count;
    const uint32_t next = ReadWord(at + 4);
    if (next == 0) break;
    at = next - 1;
  }
  return count;
}

uint32_t CByteRing::BytesInUse() const {
  uint32_t bytes = 0;
  if (Empty()) return 0;
  for (uint32_t at = read_;;) {
    bytes += ReadWord(at) + kHeaderSize;
    const uint32_t next = ReadWord(at + 4);
    if (next == 0) break;
    at = next - 1;
  }
  return bytes;
}

// The run includes the header: an empty ring of 32 reports 31, room for a 23-byte payload.
uint32_t CByteRing::LargestFreeRun() const {
  if (size_ == 0) return 0;
  if (read_ > write_) return read_ - write_ - 1;
  uint32_t run = size_ - write_ - 1;
  if (read_ != 0 && read_ - 1 > run) run = read_ - 1;
  return run;
}
