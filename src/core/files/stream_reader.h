#pragma once
// Readers over a block of bytes, used by file streams for packaged files and
// files loaded whole from disk.
#include <cstdint>

class CStreamReader {
 public:
  virtual ~CStreamReader() = default;
  // Gives the reader up; the base does nothing.
  virtual void Release() {}
  virtual uint32_t GetSize() const = 0;
  virtual int32_t Tell() const = 0;
  // Moves by a signed delta and returns the new position.
  virtual int32_t Seek(int32_t delta) = 0;
  // Copies up to `count` bytes; returns the bytes copied.
  virtual uint32_t Read(void* buffer, uint32_t count) = 0;
  // A second size query.
  uint32_t Size() const { return GetSize(); }
};

// Reads bytes it does not own. The position stays within [0, size].
class CMemoryReader final : public CStreamReader {
 public:
  CMemoryReader() = default;
  CMemoryReader(const uint8_t* begin, uint32_t size) { Reset(begin, size); }
  void Reset(const uint8_t* begin, uint32_t size) {
    begin_ = begin;
    size_ = begin ? size : 0;
    position_ = 0;
  }
  uint32_t GetSize() const override { return size_; }
  int32_t Tell() const override { return static_cast<int32_t>(position_); }
  int32_t Seek(int32_t delta) override;
  uint32_t Read(void* buffer, uint32_t count) override;
  const uint8_t* Data() const { return begin_; }

 private:
  const uint8_t* begin_ = nullptr;
  uint32_t size_ = 0;
  uint32_t position_ = 0;
};
