/*
 * Packs and unpacks fields when the inline fast path in the header does not apply, and builds the
 * typed fields on top. WriteBitsReserved and ReadBitsReserved ask the virtual Reserve for bits
 * until the field is done or nothing is granted, and handle each grant as a piece of one
 * big-endian word. Reserve moves the position and may change storage_, so storage_ is used only
 * after it returns. Typed writers and readers go through WriteBits and ReadBits, so each pair must
 * keep the same order and widths.
 */
#include "core/serial/bit_stream.h"

#include <algorithm>
#include <bit>

namespace {

constexpr uint8_t kBitMask[8] = {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};

// A full 32 bits is its own case because shifting a 32-bit value by 32 is undefined.
constexpr uint32_t LowMask(uint32_t count) { return count >= 32 ? ~0u : (1u << count) - 1u; }

// A granted field never crosses a 32-bit word, so it lies in one big-endian
// word. Only the bytes the field touches are loaded and stored: the other
// bytes of the word are neither read nor written, so storage whose length is
// not a multiple of 4 is never overrun.
uint32_t LoadField(const uint8_t* storage, uint32_t offset, uint32_t count) {
  const uint32_t first = offset / 8;
  const uint32_t last = (offset + count - 1) / 8;
  const uint32_t word_byte = (offset / 32) * 4;
  uint32_t word = 0;
  for (uint32_t b = first; b <= last; ++b) word |= uint32_t{storage[b]} << (24 - 8 * (b - word_byte));
  // The left shift drops the bits before the field, the right shift those after it. Offset 5,
  // count 6 loads bytes 0 and 1, then shifts left 5 and right 26. A count of 0 would shift by 32,
  // so callers return on an empty grant first.
  return (word << (offset % 32)) >> (32 - count);
}

void StoreField(uint8_t* storage, uint32_t offset, uint32_t count, uint32_t bits) {
  const uint32_t first = offset / 8;
  const uint32_t last = (offset + count - 1) / 8;
  const uint32_t word_byte = (offset / 32) * 4;
  const uint32_t shift = 32 - (offset % 32) - count;
  // For offset 5 and count 6 the shift is 21 and the mask 0x07E00000, which covers bits 5 to 10 of
  // the word.
  const uint32_t mask = LowMask(count) << shift;
  uint32_t word = 0;
  for (uint32_t b = first; b <= last; ++b) word |= uint32_t{storage[b]} << (24 - 8 * (b - word_byte));
  word = (word & ~mask) | ((bits << shift) & mask);
  for (uint32_t b = first; b <= last; ++b) storage[b] = static_cast<uint8_t>(word >> (24 - 8 * (b - word_byte)));
}

}  // namespace

uint32_t BitsForValue(uint32_t value) { return static_cast<uint32_t>(std::bit_width(value)); }

CBitStream::~CBitStream() = default;

void CBitStream::WriteBitsReserved(uint32_t value, uint32_t count) {
  uint32_t remaining = std::min<uint32_t>(count, 32);
  while (remaining > 0) {
    uint32_t granted = 0;
    const uint32_t offset = Reserve(remaining, granted);
    if (granted == 0) return;  // the end of the stream: the rest is dropped
    // The highest bits go first. Writing the 12 bits 0xABC at position 28 is granted 4 bits, then
    // 8: the chunks are 0xA and 0xBC.
    const uint32_t chunk = (value >> (remaining - granted)) & LowMask(granted);
    StoreField(storage_, offset, granted, chunk);
    remaining -= granted;
  }
}

uint32_t CBitStream::ReadBitsReserved(uint32_t count) {
  uint32_t remaining = std::min<uint32_t>(count, 32);
  uint32_t result = 0;
  while (remaining > 0) {
    uint32_t granted = 0;
    const uint32_t offset = Reserve(remaining, granted);
    if (granted == 0) break;
    const uint32_t bits = LoadField(storage_, offset, granted);
    // A 32-bit grant is the whole field, and shifting result by 32 would be undefined.
    result = granted >= 32 ? bits : (result << granted) | bits;
    remaining -= granted;
  }
  return result;
}

void CBitStream::WriteBoolReserved(bool flag) {
  uint32_t granted = 0;
  const uint32_t offset = Reserve(1, granted);
  if (granted == 0) return;
  uint8_t& byte = storage_[offset / 8];
  if (flag) {
    byte = static_cast<uint8_t>(byte | kBitMask[offset % 8]);
  } else {
    byte = static_cast<uint8_t>(byte & ~kBitMask[offset % 8]);
  }
}

bool CBitStream::ReadBoolReserved() {
  uint32_t granted = 0;
  const uint32_t offset = Reserve(1, granted);
  if (granted == 0) return false;
  return (storage_[offset / 8] & kBitMask[offset % 8]) != 0;
}

void CBitStream::WriteFloat(float value) { WriteBits(std::bit_cast<uint32_t>(value), 32); }

float CBitStream::ReadFloat() { return std::bit_cast<float>(ReadBits(32)); }

void CBitStream::WriteU64(uint64_t value) {
  WriteBits(static_cast<uint32_t>(value), 32);
  WriteBits(static_cast<uint32_t>(value >> 32), 32);
}

uint64_t CBitStream::ReadU64() {
  // Two statements fix the order of the reads; within one expression the compiler could take the
  // high word first.
  const uint64_t low = ReadBits(32);
  const uint64_t high = ReadBits(32);
  return low | (high << 32);
}

void CBitStream::WriteString(const char* text) {
  uint32_t length = 0;
  if (text != nullptr) {
    while (length < 255 && text[length] != '\0') ++length;
  }
  WriteBits(length, 8);
  for (uint32_t i = 0; i < length; ++i) WriteBits(static_cast<uint8_t>(text[i]), 8);
}

void CBitStream::ReadString(char* destination, size_t capacity) {
  // A null destination is handled as capacity 0, so the text is still skipped and the stream stays
  // in step.
  if (destination == nullptr) capacity = 0;
  const uint32_t length = ReadBits(8);
  // Full-width arithmetic: capacity 0 keeps nothing, large capacities keep
  // the whole text.
  const size_t kept = capacity == 0 ? 0 : std::min<size_t>(length, capacity - 1);
  for (size_t i = 0; i < kept; ++i) destination[i] = static_cast<char>(ReadBits(8));
  // With capacity 4 and a stored length of 10, 3 characters are kept, the terminator goes to index
  // 3 and 56 bits are skipped.
  if (capacity > 0) destination[kept] = '\0';
  // Skip what did not fit so that the next field is read where it was written.
  SkipBits(uint64_t{length - kept} * 8);
}

void CBitStream::WriteBytes(const void* data, size_t count) {
  if (data == nullptr) return;
  const auto* bytes = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < count; ++i) WriteBits(bytes[i], 8);
}

void CBitStream::ReadBytes(void* destination, size_t count) {
  if (destination == nullptr) return;
  auto* bytes = static_cast<uint8_t*>(destination);
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(ReadBits(8));
}

void CBitStream::WriteVector3(const float* xyz) {
  for (int i = 0; i < 3; ++i) WriteFloat(xyz[i]);
}

void CBitStream::ReadVector3(float* xyz) {
  for (int i = 0; i < 3; ++i) xyz[i] = ReadFloat();
}

void CBitStream::WriteVector3(const Vector3& v) {
  WriteFloat(v.x);
  WriteFloat(v.y);
  WriteFloat(v.z);
}

Vector3 CBitStream::ReadVector3() {
  Vector3 v{};
  v.x = ReadFloat();
  v.y = ReadFloat();
  v.z = ReadFloat();
  return v;
}

void CBitStream::WriteVector4(const float* values) {
  for (int i = 0; i < 4; ++i) WriteFloat(values[i]);
}

void CBitStream::ReadVector4(float* values) {
  for (int i = 0; i < 4; ++i) values[i] = ReadFloat();
}

void CBitStream::WriteMatrix(const float* sixteen) {
  for (int i = 0; i < 16; ++i) WriteFloat(sixteen[i]);
}

void CBitStream::ReadMatrix(float* sixteen) {
  for (int i = 0; i < 16; ++i) sixteen[i] = ReadFloat();
}

bool CBitStream::AlignToByte() {
  const uint64_t position = GetPosition();
  // Compared in whole bytes: in a 20-bit stream position 9 moves to 16, but position 17 is refused
  // because byte 2 is incomplete. The 64-bit position keeps the + 7 from wrapping.
  if ((position + 7) / 8 > GetSize() / 8) return false;
  return SetPosition(static_cast<uint32_t>((position + 7) & ~uint64_t{7}));
}

uint32_t CBitStream::PeekRecordKind() {
  const uint32_t position = GetPosition();
  const uint32_t kind = ReadBits(kRecordKindBits);
  SetPosition(position);
  return kind;
}

void CBitStream::SkipBits(uint64_t count) {
  while (count > 0) {
    uint32_t granted = 0;
    // Advances by reserving and ignoring the bits. Unlike SetPosition, which refuses a target
    // beyond the size, this stops at the end when count is too large.
    Reserve(static_cast<uint32_t>(std::min<uint64_t>(count, 32)), granted);
    if (granted == 0) return;
    count -= granted;
  }
}
