#pragma once
// A ring of variable-length records in one block of bytes.
//
// A record is an 8-byte header {payload length, link to the next record}
// followed by the payload. Links are offsets from the base plus one, so 0
// means "none". Records never wrap around the end: a record that does not fit
// behind the write position starts again at the base, and one byte always
// stays free so that read == write means empty.
#include <cstdint>

class CByteRing {
 public:
  static constexpr uint32_t kMinSize = 32;
  static constexpr uint32_t kHeaderSize = 8;

  CByteRing() = default;
  ~CByteRing();
  CByteRing(const CByteRing&) = delete;
  CByteRing& operator=(const CByteRing&) = delete;

  // Sizes the storage (raised to at least 32 bytes; kept when unchanged) and
  // empties the ring. False when the storage cannot be had.
  bool SetSize(uint32_t size);
  // Changes the size keeping the records in order; refused below 32 bytes or
  // when the records do not fit.
  bool Resize(uint32_t size);
  void Release();

  // Appends a record; false when there is no room (or no storage).
  bool Push(const void* payload, uint32_t length);
  bool Empty() const { return read_ == write_; }
  // The oldest record's payload and length, or null when empty.
  const uint8_t* Oldest(uint32_t& length) const;
  // Drops the oldest record.
  void Pop();
  // Empties the ring: read and write at the base.
  void Clear();

  uint32_t Size() const { return size_; }
  uint32_t ReadOffset() const { return read_; }
  uint32_t WriteOffset() const { return write_; }
  uint32_t RecordCount() const;
  uint32_t BytesInUse() const;
  uint32_t LargestFreeRun() const;
  // Changes every time the ring is emptied or resized.
  uint32_t Generation() const { return generation_; }

 private:
  static constexpr uint32_t kNone = 0xFFFFFFFFu;
  uint32_t ReadWord(uint32_t offset) const;
  void WriteWord(uint32_t offset, uint32_t value);

  uint32_t size_ = 0;
  uint8_t* base_ = nullptr;
  uint32_t write_ = 0;
  uint32_t read_ = 0;
  uint32_t newest_ = kNone;
  uint32_t generation_ = 0;
};
