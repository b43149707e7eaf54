#pragma once
// The loaded image of a level package, kept as bytes: records are read through
// typed accessors at 32-bit image offsets, and a pointer field is a word that
// the relocation table lists. The table is checked once (every listed word
// lies inside the image, holds an offset inside the image and overlaps no
// other listed word); nothing is ever patched with a native address.
#include <cstdint>
#include <string>
#include <vector>

inline constexpr uint32_t kNullImageOffset = 0xFFFFFFFFu;

class PackageImage {
 public:
  // Views `size` bytes at `base` (not owned) with no pointer fields.
  void Attach(uint8_t* base, uint32_t size);
  void Detach();

  uint8_t* Base() const { return base_; }
  uint32_t Size() const { return size_; }
  bool Attached() const { return base_ != nullptr; }

  // Whether [offset, offset + length) lies inside the image.
  bool Contains(uint32_t offset, uint64_t length) const {
    return base_ != nullptr && uint64_t{offset} + length <= size_;
  }
  // Address of `length` bytes at `offset`, or null when they do not fit.
  uint8_t* At(uint32_t offset, uint64_t length = 0) const {
    return Contains(offset, length) ? base_ + offset : nullptr;
  }
  // Image offset of an address inside the image (kNullImageOffset otherwise).
  uint32_t OffsetOf(const void* address) const;

  // Reads return 0 outside the image; writes outside it do nothing.
  uint32_t U32(uint32_t offset) const;
  uint16_t U16(uint32_t offset) const;
  uint8_t U8(uint32_t offset) const;
  float F32(uint32_t offset) const;
  void SetU32(uint32_t offset, uint32_t value);
  void SetU16(uint32_t offset, uint16_t value);
  void SetU8(uint32_t offset, uint8_t value);

  // Takes the relocation table (`count` words at `tableOffset`): checks it and
  // records the listed words as pointer fields. False with `error` set when a
  // word is outside the image, points outside it, or overlaps another.
  bool LoadRelocations(uint32_t tableOffset, int32_t count, std::string* error);
  // Whether the word at `offset` is a pointer field.
  bool IsPointerField(uint32_t offset) const;
  // The image offset a pointer field refers to; kNullImageOffset when the
  // word at `offset` is no pointer field (a null pointer on the original).
  uint32_t PointerAt(uint32_t offset) const;
  size_t PointerFieldCount() const { return pointerFields_.size(); }
  // Zeroes `length` bytes at `offset`; pointer fields among them become plain
  // words (null pointers).
  void ClearField(uint32_t offset, uint32_t length);

 private:
  uint8_t* base_ = nullptr;
  uint32_t size_ = 0;
  std::vector<uint32_t> pointerFields_;  // sorted offsets of listed words
};
