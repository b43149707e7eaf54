#pragma once
// A bit stream kept in memory: the stream every subsystem creates.
#include <cstddef>
#include <cstdint>

#include "core/serial/bit_stream.h"

class CBitBuffer : public CBitStream {
 public:
  // Largest byte count whose size in bits still fits 32 bits.
  static constexpr size_t kMaxBytes = 0x1FFFFFFF;

  // Owning buffer of `byte_count` bytes (storage rounded up to a multiple of
  // 4 bytes, cleared to 0); the size in bits is 8 * byte_count. Counts above
  // kMaxBytes are cut to it.
  explicit CBitBuffer(size_t byte_count);
  // Buffer over given storage of `byte_count` bytes; the storage is not
  // cleared and is released with MemFree on destruction only when `owns`.
  // Any byte count is safe: nothing outside the given bytes is read or
  // written.
  CBitBuffer(void* storage, size_t byte_count, bool owns);
  ~CBitBuffer() override;

  bool SetPosition(uint32_t position) override;
  uint32_t GetSize() const override { return size_; }
  uint32_t Reserve(uint32_t wanted, uint32_t& granted) override;

  const uint8_t* Data() const { return storage_; }
  uint8_t* Data() { return storage_; }
  // Size in whole bytes (size in bits / 8).
  size_t ByteSize() const { return size_ / 8; }

 protected:
  // Lets fields that lie wholly in the storage be packed in place (the
  // storage as it stands, of the buffer's size), or sends every field
  // through Reserve.
  void SetDirectAccess(bool on);

  bool owns_storage_ = false;
  uint32_t size_ = 0;
  size_t storage_bytes_ = 0;  // bytes the storage holds (at least size_ / 8)
};
