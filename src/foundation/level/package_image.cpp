/*
 * Gives bounds-checked, little-endian access to an image that Attach views without owning, and
 * tracks which of its words are pointers. Attach comes first, then LoadRelocations, which fills
 * the sorted pointerFields_ that IsPointerField, PointerAt and ClearField search. Until then no
 * word counts as a pointer.
 */
#include "foundation/level/package_image.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "foundation/level/package_format.h"

// A null base forces the size to 0. Pointer fields of an earlier image are dropped because their
// offsets mean nothing in the new one.
void PackageImage::Attach(uint8_t* base, uint32_t size) {
  base_ = base;
  size_ = base ? size : 0;
  pointerFields_.clear();
}

void PackageImage::Detach() {
  base_ = nullptr;
  size_ = 0;
  pointerFields_.clear();
  pointerFields_.shrink_to_fit();
}

uint32_t PackageImage::OffsetOf(const void* address) const {
  const auto* p = static_cast<const uint8_t*>(address);
  if (!base_ || p < base_ || p >= base_ + size_) return kNullImageOffset;
  return static_cast<uint32_t>(p - base_);
}

uint32_t PackageImage::U32(uint32_t offset) const { return Contains(offset, 4) ? LoadLE32(base_ + offset) : 0; }
uint16_t PackageImage::U16(uint32_t offset) const { return Contains(offset, 2) ? LoadLE16(base_ + offset) : 0; }
uint8_t PackageImage::U8(uint32_t offset) const { return Contains(offset, 1) ? base_[offset] : 0; }
float PackageImage::F32(uint32_t offset) const { return Contains(offset, 4) ? LoadLEF32(base_ + offset) : 0.0f; }

// Stores leave pointerFields_ alone: a listed word stays a pointer field whatever value is written
// to it.
void PackageImage::SetU32(uint32_t offset, uint32_t value) {
  if (Contains(offset, 4)) StoreLE32(base_ + offset, value);
}
void PackageImage::SetU16(uint32_t offset, uint16_t value) {
  if (Contains(offset, 2)) StoreLE16(base_ + offset, value);
}
void PackageImage::SetU8(uint32_t offset, uint8_t value) {
  if (Contains(offset, 1)) base_[offset] = value;
}

bool PackageImage::LoadRelocations(uint32_t tableOffset, int32_t count, std::string* error) {
  auto fail = [&](const char* what, uint64_t a, uint64_t b) {
    if (error) {
      char text[160];
      std::snprintf(text, sizeof text, "%s (%llu, %llu)", what, static_cast<unsigned long long>(a),
                    static_cast<unsigned long long>(b));
      *error = text;
    }
    pointerFields_.clear();
    return false;
  };
  pointerFields_.clear();
  if (count < 0) return fail("negative relocation count", 0, 0);
  // The product is taken in 64 bits; 0x40000000 entries would wrap to 0 bytes in 32 bits and pass.
  if (!Contains(tableOffset, uint64_t{4} * static_cast<uint32_t>(count))) {
    return fail("relocation table outside the image", tableOffset, static_cast<uint32_t>(count));
  }
  pointerFields_.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t field = LoadLE32(base_ + tableOffset + 4 * static_cast<uint32_t>(i));
    if (!Contains(field, 4)) return fail("relocation entry outside the image", static_cast<uint64_t>(i), field);
    const uint32_t target = LoadLE32(base_ + field);
    // A pointer may hold the end of the image (one past an array).
    if (target > size_) return fail("relocated pointer outside the image", field, target);
    pointerFields_.push_back(field);
  }
  // Sorting serves the binary searches and puts neighbours side by side, so one pass finds
  // overlaps: 8 and 10 clash, a duplicate gives difference 0, 8 and 12 are fine.
  std::sort(pointerFields_.begin(), pointerFields_.end());
  for (size_t i = 1; i < pointerFields_.size(); ++i) {
    if (pointerFields_[i] - pointerFields_[i - 1] < 4) {
      return fail("relocation entries overlap", pointerFields_[i - 1], pointerFields_[i]);
    }
  }
  return true;
}

bool PackageImage::IsPointerField(uint32_t offset) const {
  return std::binary_search(pointerFields_.begin(), pointerFields_.end(), offset);
}

// Needs no range check of its own, since LoadRelocations admits a field only when its 4 bytes lie
// inside the image.
uint32_t PackageImage::PointerAt(uint32_t offset) const {
  return IsPointerField(offset) ? LoadLE32(base_ + offset) : kNullImageOffset;
}

void PackageImage::ClearField(uint32_t offset, uint32_t length) {
  if (!Contains(offset, length)) return;
  std::memset(base_ + offset, 0, length);
  // Words that start up to 3 bytes before the range overlap it too.
  const uint32_t from = offset >= 3 ? offset - 3 : 0;
  // Clearing 4 bytes at 8 gives from = 5, so fields at 5 to 11 are dropped while those at 4 and 12
  // stay.
  const auto first = std::lower_bound(pointerFields_.begin(), pointerFields_.end(), from);
  const auto last = std::lower_bound(first, pointerFields_.end(), offset + length);
  pointerFields_.erase(first, last);
}
