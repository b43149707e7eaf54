/*
 * Manages the storage, size and position of an in-memory bit stream. The constructors fix the size
 * and then set the direct-access limit, which depends on both the size and the storage bytes.
 * Fields beyond that limit go through Reserve, which grants bits piecewise.
 */
#include "core/serial/bit_buffer.h"

#include <algorithm>
#include <cstring>

#include "core/memory/mem_alloc.h"
#include "core/memory/mem_alloc_zeroed.h"

CBitBuffer::CBitBuffer(size_t byte_count) {
  // The cut comes before the multiplication by 8, so the size in bits cannot wrap.
  byte_count = std::min(byte_count, kMaxBytes);
  // Whole words, so that word-sized work on the storage never leaves it.
  const size_t allocated = (byte_count + 3) & ~size_t{3};
  storage_ = static_cast<uint8_t*>(MemAllocZeroed(allocated));
  if (storage_ != nullptr) {
    owns_storage_ = true;
    size_ = static_cast<uint32_t>(byte_count * 8);
    storage_bytes_ = allocated;
  }
  position_ = 0;
  SetDirectAccess(true);
}

CBitBuffer::CBitBuffer(void* storage, size_t byte_count, bool owns) {
  storage_ = static_cast<uint8_t*>(storage);
  owns_storage_ = owns;
  size_ = storage == nullptr ? 0 : static_cast<uint32_t>(std::min(byte_count, kMaxBytes) * 8);
  storage_bytes_ = size_ / 8;
  position_ = 0;
  SetDirectAccess(true);
}

CBitBuffer::~CBitBuffer() {
  if (owns_storage_) MemFree(storage_);
  storage_ = nullptr;
}

void CBitBuffer::SetDirectAccess(bool on) {
  // A field ending at or before the limit lies in whole words of storage.
  const uint64_t whole = uint64_t{storage_bytes_ / 4} * 32;
  // Ten borrowed bytes hold two whole words, so the limit is 64 of 80 bits; ten owned bytes are
  // stored in twelve, so the limit is all 80.
  direct_ = on && storage_ != nullptr ? static_cast<uint32_t>(std::min<uint64_t>(whole, size_)) : 0;
}

bool CBitBuffer::SetPosition(uint32_t position) {
  if (position > size_) return false;
  position_ = position;
  return true;
}

// A grant stays inside one 32-bit word, so a field may need several calls: at position 30 a
// request for 8 bits gets 2, and the next call can grant the other 6. At the end of the buffer the
// grant is 0.
uint32_t CBitBuffer::Reserve(uint32_t wanted, uint32_t& granted) {
  granted = position_ >= size_ ? 0 : std::min(wanted, size_ - position_);
  const uint32_t in_word = position_ % 32;
  if (in_word + granted > 32) granted = 32 - in_word;
  const uint32_t offset = position_;
  position_ += granted;
  return offset;
}
