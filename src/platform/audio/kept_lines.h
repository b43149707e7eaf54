#pragma once
// The last lines of a log kept in memory: at most `capacity` lines, each cut
// to `room` - 1 characters. Their text lies one line after the other in a
// ring of bytes that grows with what the kept lines hold, so memory follows
// the length of the lines rather than the room of the longest: it never
// exceeds `capacity` * `room` bytes, however long the run.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class KeptLines {
 public:
  KeptLines(size_t capacity, size_t room) : capacity_(capacity), room_(room) {}

  void Add(std::string_view line);
  // The lines kept, oldest first.
  std::vector<std::string> Lines() const;
  void Clear() { kept_ = 0; }
  size_t Count() const { return kept_; }
  // Bytes of the text ring (0 until the first line).
  size_t RingBytes() const { return ring_bytes_; }

 private:
  // Byte `position` of the text (positions count from the first line ever kept).
  char& At(uint64_t position) const { return text_[position % ring_bytes_]; }
  // Makes room for `bytes` more bytes after the kept lines.
  void Reserve(uint64_t bytes);
  uint64_t OldestStart() const { return starts_[(next_ + capacity_ - kept_) % capacity_]; }

  size_t capacity_;
  size_t room_;
  std::unique_ptr<char[]> text_;
  size_t ring_bytes_ = 0;
  std::vector<uint64_t> starts_;  // per line slot: position of its first byte
  uint64_t end_ = 0;              // position after the newest line's end
  size_t next_ = 0;               // slot of the next line
  size_t kept_ = 0;
};

}  // namespace platform
