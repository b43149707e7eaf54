#pragma once
// The bit packing shared by everything the game saves, records or sends.
//
// A stream is a sequence of bits numbered from 0. Bit p lies in byte p / 8 of
// the storage under the mask 0x80 >> (p % 8), so the first bit is the most
// significant bit of the first byte. The storage is handled as 32-bit words
// stored big-endian; each word is built from its bytes, whatever the host's
// byte order. A field of n bits (1 to 32) is stored most significant bit
// first; a field that crosses a word boundary is split there. The stream has
// no header, alignment or checksum of its own.
//
// Typed fields: a flag is 1 bit; a byte 8 bits; a float its IEEE-754 pattern
// in 32 bits; a 64-bit value its low word then its high word; vectors,
// quaternions and matrices their floats in memory order; a text an 8-bit
// length L (at most 255) followed by L bytes; a byte block its bytes.
//
// Writing past the end drops the bits that do not fit and reading past the
// end yields only the bits that exist (zeros for the rest); neither is
// reported. Callers that must know compare GetPosition with GetSize.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/math/math_types.h"

// Smallest n in 0..32 with value < 2^n (0 for 0, 32 for 2^31 and above).
uint32_t BitsForValue(uint32_t value);

// Width of the record-kind field of recordings: the bits needed to hold 3.
inline constexpr uint32_t kRecordKindBits = 2;

class CBitStream {
 public:
  CBitStream() = default;
  CBitStream(const CBitStream&) = delete;
  CBitStream& operator=(const CBitStream&) = delete;
  virtual ~CBitStream();

  // Moves to `position`; refuses (false, position unchanged) a position beyond
  // the size. The size itself is allowed.
  virtual bool SetPosition(uint32_t position) = 0;
  virtual uint32_t GetPosition() const { return position_; }
  // Size of the stream in bits.
  virtual uint32_t GetSize() const = 0;
  // Grants at most `wanted` bits at the position: never past the end of the
  // storage, never across a 32-bit word, 0 only at the end. Returns the bit
  // offset of the granted bits within the current storage and advances the
  // position by the grant.
  virtual uint32_t Reserve(uint32_t wanted, uint32_t& granted) = 0;

  // Writes the low `count` bits of `value` (count 1..32; larger counts are
  // taken as 32, 0 writes nothing).
  void WriteBits(uint32_t value, uint32_t count) {
    if (count - 1u < 32u && uint64_t{position_} + count <= direct_) {
      WriteDirect(value, count);
    } else {
      WriteBitsReserved(value, count);
    }
  }
  // Reads `count` bits (1..32, as above). A short read at the end returns only
  // the bits that were there, as a number of that many bits.
  uint32_t ReadBits(uint32_t count) {
    if (count - 1u < 32u && uint64_t{position_} + count <= direct_) return ReadDirect(count);
    return ReadBitsReserved(count);
  }

  void WriteBool(bool flag) {
    if (position_ < direct_) {
      uint8_t& byte = storage_[position_ / 8];
      const auto mask = static_cast<uint8_t>(0x80u >> (position_ % 8));
      byte = static_cast<uint8_t>(flag ? byte | mask : byte & ~mask);
      ++position_;
    } else {
      WriteBoolReserved(flag);
    }
  }
  bool ReadBool() {
    if (position_ < direct_) {
      const bool flag = (storage_[position_ / 8] & (0x80u >> (position_ % 8))) != 0;
      ++position_;
      return flag;
    }
    return ReadBoolReserved();
  }

  void WriteByte(uint8_t value) { WriteBits(value, 8); }
  uint8_t ReadByte() { return static_cast<uint8_t>(ReadBits(8)); }

  void WriteFloat(float value);
  float ReadFloat();

  void WriteU64(uint64_t value);
  uint64_t ReadU64();

  // Text: 8-bit length (the text's length capped at 255) and that many bytes.
  // A null text is written as the empty text.
  void WriteString(const char* text);
  // Reads a text into `destination` of `capacity` characters including the
  // terminator. A longer stored text is cut to capacity - 1 characters and the
  // rest of its bytes are skipped, so the stream stays in step with the
  // writer. Capacity 0 stores nothing and skips the whole text.
  void ReadString(char* destination, size_t capacity);

  void WriteBytes(const void* data, size_t count);
  void ReadBytes(void* destination, size_t count);

  // 3 floats (x, y, z).
  void WriteVector3(const float* xyz);
  void ReadVector3(float* xyz);
  void WriteVector3(const Vector3& v);
  Vector3 ReadVector3();
  // 4 floats in memory order (quaternions x, y, z, w; 4-vectors).
  void WriteVector4(const float* values);
  void ReadVector4(float* values);
  // Same layout as the 4-vector pair; kept as its own name for its callers.
  void WriteFloat4(const float* values) { WriteVector4(values); }
  void ReadFloat4(float* values) { ReadVector4(values); }
  // 16 floats in memory order, row after row.
  void WriteMatrix(const float* sixteen);
  void ReadMatrix(float* sixteen);

  // Moves to the next byte boundary (or stays on one). False, and nothing
  // moves, when that boundary lies beyond the last whole byte of the stream.
  bool AlignToByte();
  // Reads the 2-bit record kind and puts the position back.
  uint32_t PeekRecordKind();

 protected:
  // Current storage; a derived stream may change it between reservations.
  uint8_t* storage_ = nullptr;
  // Bit position.
  uint32_t position_ = 0;
  // Bits [0, direct_) of the stream lie in the storage at their own
  // positions, in whole 32-bit words of storage: a field that ends at or
  // before direct_ is packed in place without a reservation. 0 for a stream
  // whose storage moves (every field reserved). The bytes written are the
  // same either way.
  uint32_t direct_ = 0;

 private:
  static uint32_t LoadWord(const uint8_t* at) {
    uint32_t word;
    std::memcpy(&word, at, sizeof word);
    if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap32(word);
    return word;
  }
  static void StoreWord(uint8_t* at, uint32_t word) {
    if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap32(word);
    std::memcpy(at, &word, sizeof word);
  }
  // Replaces `count` bits of the big-endian word at `at` that follow its first
  // `skip` bits by the low `count` bits of `bits`.
  static void StoreInWord(uint8_t* at, uint32_t skip, uint32_t count, uint32_t bits) {
    const uint32_t shift = 32 - skip - count;
    const uint32_t mask = static_cast<uint32_t>(((uint64_t{1} << count) - 1) << shift);
    StoreWord(at, (LoadWord(at) & ~mask) | ((bits << shift) & mask));
  }
  // A field of 1..32 bits inside the direct part, word by word as Reserve
  // would grant it: a whole aligned word is one store; any other field
  // rewrites the one or two words it touches, leaving their other bits.
  void WriteDirect(uint32_t value, uint32_t count) {
    uint8_t* at = storage_ + (position_ / 32) * 4;
    const uint32_t skip = position_ % 32;
    position_ += count;
    if (skip + count <= 32) {
      if (count == 32) {
        StoreWord(at, value);
      } else {
        StoreInWord(at, skip, count, value);
      }
      return;
    }
    const uint32_t rest = skip + count - 32;
    StoreInWord(at, skip, count - rest, value >> rest);
    StoreInWord(at + 4, 0, rest, value);
  }
  uint32_t ReadDirect(uint32_t count) {
    const uint8_t* at = storage_ + (position_ / 32) * 4;
    const uint32_t skip = position_ % 32;
    position_ += count;
    const uint64_t pair =
        skip + count <= 32 ? uint64_t{LoadWord(at)} << 32 : (uint64_t{LoadWord(at)} << 32) | LoadWord(at + 4);
    return static_cast<uint32_t>((pair << skip) >> (64 - count));
  }

  void WriteBitsReserved(uint32_t value, uint32_t count);
  uint32_t ReadBitsReserved(uint32_t count);
  void WriteBoolReserved(bool flag);
  bool ReadBoolReserved();
  void SkipBits(uint64_t count);
};
