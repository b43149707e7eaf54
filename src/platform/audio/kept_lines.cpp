#include "platform/audio/kept_lines.h"

#include <algorithm>
#include <cstring>

namespace platform {
namespace {

// The ring's first size, and its steps: half as large again each time.
constexpr size_t kFirstRingBytes = 16 * 1024;
constexpr size_t kRingStep = 4096;

}  // namespace

void KeptLines::Reserve(uint64_t bytes) {
  const uint64_t used = kept_ == 0 ? 0 : end_ - OldestStart();
  if (used + bytes <= ring_bytes_) return;
  size_t grown = std::max(kFirstRingBytes, ring_bytes_ + ring_bytes_ / 2);
  grown = std::max<size_t>(grown, used + bytes);
  grown = std::min((grown + kRingStep - 1) / kRingStep * kRingStep, capacity_ * room_);
  std::unique_ptr<char[]> text(new char[grown]);
  // The kept bytes at their positions in the new ring, in pieces that wrap
  // in neither ring.
  for (uint64_t p = end_ - used; p < end_;) {
    const size_t from = static_cast<size_t>(p % ring_bytes_), to = static_cast<size_t>(p % grown);
    const size_t piece = static_cast<size_t>(std::min<uint64_t>(end_ - p, std::min(ring_bytes_ - from, grown - to)));
    std::memcpy(&text[to], &text_[from], piece);
    p += piece;
  }
  text_ = std::move(text);
  ring_bytes_ = grown;
}

void KeptLines::Add(std::string_view line) {
  if (capacity_ == 0 || room_ == 0) return;
  if (starts_.empty()) starts_.assign(capacity_, 0);
  const size_t length = std::min(line.size(), room_ - 1);
  if (kept_ == capacity_) --kept_;  // the oldest line makes way
  Reserve(length + 1);
  const uint64_t start = end_;
  // The line in at most two pieces: up to the ring's end, then from its start.
  const size_t at = static_cast<size_t>(start % ring_bytes_);
  const size_t first = std::min(length, ring_bytes_ - at);
  if (length > 0) {
    std::memcpy(&text_[at], line.data(), first);
    std::memcpy(&text_[0], line.data() + first, length - first);
  }
  At(start + length) = '\0';
  starts_[next_] = start;
  end_ = start + length + 1;
  next_ = (next_ + 1) % capacity_;
  ++kept_;
}

std::vector<std::string> KeptLines::Lines() const {
  std::vector<std::string> lines;
  lines.reserve(kept_);
  for (size_t i = 0; i < kept_; ++i) {
    std::string text;
    for (uint64_t p = starts_[(next_ + capacity_ - kept_ + i) % capacity_]; At(p) != '\0'; ++p) text += At(p);
    lines.push_back(std::move(text));
  }
  return lines;
}

}  // namespace platform
