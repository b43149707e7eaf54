#include "core/serial/bit_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

std::vector<uint8_t> Bytes(const CBitBuffer& buffer) {
  return std::vector<uint8_t>(buffer.Data(), buffer.Data() + buffer.ByteSize());
}

// Reference model: bit p of the storage under mask 0x80 >> (p % 8).
bool BitAt(const uint8_t* bytes, uint32_t p) { return (bytes[p / 8] & (0x80 >> (p % 8))) != 0; }

}  // namespace

TEST(BitBuffer, ExactBytesOfSmallFields) {
  CBitBuffer buffer(4);
  buffer.WriteBits(0xABC, 12);
  buffer.WriteBits(1, 1);
  EXPECT_EQ(buffer.GetPosition(), 13u);
  EXPECT_EQ(Bytes(buffer), (std::vector<uint8_t>{0xAB, 0xC8, 0x00, 0x00}));
}

TEST(BitBuffer, FullWordLandsMostSignificantByteFirst) {
  CBitBuffer buffer(8);
  buffer.WriteBits(0x12345678u, 32);
  buffer.WriteBits(0xCAFEBABEu, 32);
  EXPECT_EQ(Bytes(buffer), (std::vector<uint8_t>{0x12, 0x34, 0x56, 0x78, 0xCA, 0xFE, 0xBA, 0xBE}));
}

TEST(BitBuffer, FieldCrossingAWordIsSplitAndNeighboursKept) {
  std::vector<uint8_t> storage(8, 0xFF);
  CBitBuffer buffer(storage.data(), storage.size(), false);
  ASSERT_TRUE(buffer.SetPosition(24));
  buffer.WriteBits(0x12345, 20);  // 0001 0010 0011 0100 0101
  EXPECT_EQ(storage, (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0x12, 0x34, 0x5F, 0xFF, 0xFF}));
  ASSERT_TRUE(buffer.SetPosition(24));
  EXPECT_EQ(buffer.ReadBits(20), 0x12345u);
}

// Every width at every offset across two words: the field reads back and no
// other bit changes.
TEST(BitBuffer, EveryWidthAndOffsetRoundTripsAgainstBitModel) {
  for (uint32_t width = 1; width <= 32; ++width) {
    for (uint32_t offset = 0; offset + width <= 96; offset += 1) {
      std::vector<uint8_t> storage(12);
      for (size_t i = 0; i < storage.size(); ++i) storage[i] = static_cast<uint8_t>(0x5A ^ (i * 37));
      const std::vector<uint8_t> before = storage;
      const uint32_t value = 0x9E3779B9u * (width + 7 * offset);
      CBitBuffer buffer(storage.data(), storage.size(), false);
      ASSERT_TRUE(buffer.SetPosition(offset));
      buffer.WriteBits(value, width);
      ASSERT_EQ(buffer.GetPosition(), offset + width);
      for (uint32_t p = 0; p < 96; ++p) {
        bool expected = BitAt(before.data(), p);
        if (p >= offset && p < offset + width) expected = ((value >> (width - 1 - (p - offset))) & 1u) != 0;
        ASSERT_EQ(BitAt(storage.data(), p), expected) << "width " << width << " offset " << offset << " bit " << p;
      }
      ASSERT_TRUE(buffer.SetPosition(offset));
      const uint32_t mask = width == 32 ? ~0u : (1u << width) - 1u;
      ASSERT_EQ(buffer.ReadBits(width), value & mask);
    }
  }
}

TEST(BitBuffer, RewritingAFieldInPlaceChangesOnlyThatField) {
  CBitBuffer buffer(16);
  buffer.WriteBits(0x3, 5);
  buffer.WriteBits(0, 16);  // a count written before its items are known
  buffer.WriteBits(0xDEADBEEFu, 32);
  buffer.WriteBool(true);
  const uint32_t end = buffer.GetPosition();
  ASSERT_TRUE(buffer.SetPosition(5));
  buffer.WriteBits(0xBEEF, 16);
  ASSERT_TRUE(buffer.SetPosition(end));

  ASSERT_TRUE(buffer.SetPosition(0));
  EXPECT_EQ(buffer.ReadBits(5), 0x3u);
  EXPECT_EQ(buffer.ReadBits(16), 0xBEEFu);
  EXPECT_EQ(buffer.ReadBits(32), 0xDEADBEEFu);
  EXPECT_TRUE(buffer.ReadBool());
}

TEST(BitBuffer, TypedFieldsRoundTripAtAnOddOffset) {
  CBitBuffer buffer(256);
  const float vec3[3] = {1.5f, -0.0f, 3.0e-39f};
  const float quat[4] = {0.0f, 0.70710677f, 0.0f, -0.70710677f};
  float matrix[16];
  for (int i = 0; i < 16; ++i) matrix[i] = static_cast<float>(i) * 0.25f - 2.0f;
  const uint8_t block[5] = {0, 1, 0x80, 0xFE, 0xFF};

  buffer.WriteBits(5, 3);
  buffer.WriteFloat(-123.456f);
  buffer.WriteU64(0x0123456789ABCDEFull);
  buffer.WriteVector3(vec3);
  buffer.WriteVector3(Vector3{vec3[0], vec3[1], vec3[2]});
  buffer.WriteVector4(quat);
  buffer.WriteFloat4(quat);
  buffer.WriteMatrix(matrix);
  buffer.WriteBytes(block, sizeof block);
  buffer.WriteByte(0x7F);
  buffer.WriteBool(false);
  buffer.WriteString("hello");
  const uint32_t written = buffer.GetPosition();

  ASSERT_TRUE(buffer.SetPosition(0));
  EXPECT_EQ(buffer.ReadBits(3), 5u);
  EXPECT_EQ(buffer.ReadFloat(), -123.456f);
  EXPECT_EQ(buffer.ReadU64(), 0x0123456789ABCDEFull);
  float v3[3], q1[4], q2[4], m[16];
  buffer.ReadVector3(v3);
  const Vector3 as_vector = buffer.ReadVector3();
  buffer.ReadVector4(q1);
  buffer.ReadFloat4(q2);
  buffer.ReadMatrix(m);
  EXPECT_EQ(std::memcmp(v3, vec3, sizeof v3), 0);  // bit patterns, -0 and denormal included
  const float from_vector[3] = {as_vector.x, as_vector.y, as_vector.z};
  EXPECT_EQ(std::memcmp(from_vector, vec3, sizeof from_vector), 0);
  EXPECT_EQ(std::memcmp(q1, quat, sizeof q1), 0);
  EXPECT_EQ(std::memcmp(q2, quat, sizeof q2), 0);
  EXPECT_EQ(std::memcmp(m, matrix, sizeof m), 0);
  uint8_t got[5];
  buffer.ReadBytes(got, sizeof got);
  EXPECT_EQ(std::memcmp(got, block, sizeof got), 0);
  EXPECT_EQ(buffer.ReadByte(), 0x7F);
  EXPECT_FALSE(buffer.ReadBool());
  char text[16];
  buffer.ReadString(text, sizeof text);
  EXPECT_STREQ(text, "hello");
  EXPECT_EQ(buffer.GetPosition(), written);
}

TEST(BitBuffer, SixtyFourBitValueIsLowWordThenHighWord) {
  uint8_t storage[8] = {0, 0, 0, 1, 0, 0, 0, 2};
  CBitBuffer buffer(storage, sizeof storage, false);
  EXPECT_EQ(buffer.ReadU64(), 0x0000000200000001ull);
}

TEST(BitBuffer, TextLengthIsCappedAt255) {
  CBitBuffer buffer(512);
  const std::string long_text(300, 'x');
  buffer.WriteString(long_text.c_str());
  EXPECT_EQ(buffer.GetPosition(), 8u + 255u * 8u);
  ASSERT_TRUE(buffer.SetPosition(0));
  EXPECT_EQ(buffer.ReadBits(8), 255u);

  CBitBuffer empty(4);
  empty.WriteString("");
  empty.WriteString(nullptr);
  EXPECT_EQ(empty.GetPosition(), 16u);
  EXPECT_EQ(Bytes(empty), (std::vector<uint8_t>{0, 0, 0, 0}));
}

// A stored text longer than the destination is cut, and the stream stays in
// step: the field after the text is read where it was written.
TEST(BitBuffer, ShortDestinationCutsTextAndSkipsTheRest) {
  struct Case {
    size_t text_length;
    size_t capacity;
    size_t kept;
  };
  const Case cases[] = {
      {70, 64, 63},    // cut to capacity - 1
      {63, 64, 63},    // fits exactly
      {255, 300, 255}, // capacity above 256 keeps the whole text
      {255, 256, 255},
      {10, 1, 0},      // room for the terminator only
      {10, 0, 0},      // no room at all: nothing is stored
  };
  for (const Case& c : cases) {
    CBitBuffer buffer(400);
    const std::string text(c.text_length, 'a');
    buffer.WriteString(text.c_str());
    buffer.WriteBits(0x2BAD, 14);

    ASSERT_TRUE(buffer.SetPosition(0));
    std::vector<char> destination(c.capacity + 8, '#');
    buffer.ReadString(destination.data(), c.capacity);
    if (c.capacity > 0) {
      EXPECT_EQ(std::strlen(destination.data()), c.kept) << c.text_length << " into " << c.capacity;
    }
    // Nothing is written past the capacity.
    for (size_t i = c.capacity; i < destination.size(); ++i) ASSERT_EQ(destination[i], '#');
    EXPECT_EQ(buffer.ReadBits(14), 0x2BADu) << c.text_length << " into " << c.capacity;
  }
}

TEST(BitBuffer, BitsForValue) {
  const std::pair<uint32_t, uint32_t> cases[] = {
      {0, 0}, {1, 1}, {2, 2}, {3, 2}, {4, 3}, {100, 7}, {0x7FFFFFFFu, 31}, {0x80000000u, 32}, {0xFFFFFFFFu, 32}};
  for (const auto& [value, bits] : cases) EXPECT_EQ(BitsForValue(value), bits) << value;
}

TEST(BitBuffer, SizeAndPositionLimits) {
  CBitBuffer buffer(5);
  EXPECT_EQ(buffer.GetSize(), 40u);
  EXPECT_TRUE(buffer.SetPosition(40));
  EXPECT_EQ(buffer.GetPosition(), 40u);
  ASSERT_TRUE(buffer.SetPosition(12));
  EXPECT_FALSE(buffer.SetPosition(41));
  EXPECT_EQ(buffer.GetPosition(), 12u);
}

TEST(BitBuffer, ReserveNeverCrossesAWordOrTheEnd) {
  CBitBuffer buffer(5);
  ASSERT_TRUE(buffer.SetPosition(28));
  uint32_t granted = 99;
  EXPECT_EQ(buffer.Reserve(8, granted), 28u);
  EXPECT_EQ(granted, 4u);
  EXPECT_EQ(buffer.GetPosition(), 32u);
  EXPECT_EQ(buffer.Reserve(32, granted), 32u);
  EXPECT_EQ(granted, 8u);  // only 8 bits remain
  EXPECT_EQ(buffer.Reserve(1, granted), 40u);
  EXPECT_EQ(granted, 0u);
  EXPECT_EQ(buffer.GetPosition(), 40u);
}

TEST(BitBuffer, EndOfStreamDropsWritesAndReadsZeros) {
  CBitBuffer buffer(2);
  ASSERT_TRUE(buffer.SetPosition(12));
  buffer.WriteBits(0xFF, 8);  // only 4 bits fit
  EXPECT_EQ(buffer.GetPosition(), 16u);
  EXPECT_EQ(Bytes(buffer), (std::vector<uint8_t>{0x00, 0x0F}));

  buffer.WriteBool(true);  // full: nothing changes
  EXPECT_EQ(Bytes(buffer), (std::vector<uint8_t>{0x00, 0x0F}));
  EXPECT_FALSE(buffer.ReadBool());

  ASSERT_TRUE(buffer.SetPosition(12));
  EXPECT_EQ(buffer.ReadBits(8), 0xFu);  // the 4 bits that exist, as a 4-bit number
  EXPECT_EQ(buffer.ReadBits(32), 0u);
  uint8_t bytes[4] = {9, 9, 9, 9};
  buffer.ReadBytes(bytes, sizeof bytes);
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 4), (std::vector<uint8_t>{0, 0, 0, 0}));
  char text[8] = "zzzzzzz";
  buffer.ReadString(text, sizeof text);
  EXPECT_STREQ(text, "");
}

// Storage whose length is not a multiple of 4: word-sized work must stay
// inside it (the heap block is exactly 5 bytes, so the sanitizer sees any
// overrun).
TEST(BitBuffer, WrappedStorageOfOddLengthIsNeverOverrun) {
  auto storage = std::make_unique<uint8_t[]>(5);
  std::memset(storage.get(), 0, 5);
  CBitBuffer buffer(storage.get(), 5, false);
  ASSERT_TRUE(buffer.SetPosition(30));
  buffer.WriteBits(0x3FF, 10);  // bits 30..39: crosses into the last byte
  buffer.WriteBits(0xFFFFFFFFu, 32);
  EXPECT_EQ(storage[3], 0x03);
  EXPECT_EQ(storage[4], 0xFF);
  ASSERT_TRUE(buffer.SetPosition(32));
  EXPECT_EQ(buffer.ReadBits(32), 0xFFu);
}

TEST(BitBuffer, AlignToByte) {
  CBitBuffer sixteen(2);
  ASSERT_TRUE(sixteen.SetPosition(13));
  EXPECT_TRUE(sixteen.AlignToByte());
  EXPECT_EQ(sixteen.GetPosition(), 16u);
  ASSERT_TRUE(sixteen.SetPosition(8));
  EXPECT_TRUE(sixteen.AlignToByte());
  EXPECT_EQ(sixteen.GetPosition(), 8u);

  // A 20-bit stream over 3 bytes of storage.
  uint8_t storage[3] = {};
  struct TwentyBits : CBitBuffer {
    explicit TwentyBits(uint8_t* s) : CBitBuffer(s, 3, false) { size_ = 20; }
  } twenty(storage);
  ASSERT_TRUE(twenty.SetPosition(17));
  EXPECT_FALSE(twenty.AlignToByte());
  EXPECT_EQ(twenty.GetPosition(), 17u);
}

TEST(BitBuffer, PeekRecordKindRestoresThePosition) {
  CBitBuffer buffer(4);
  buffer.WriteBits(1, 3);
  buffer.WriteBits(2, kRecordKindBits);
  ASSERT_TRUE(buffer.SetPosition(3));
  EXPECT_EQ(buffer.PeekRecordKind(), 2u);
  EXPECT_EQ(buffer.GetPosition(), 3u);
}

TEST(BitBuffer, OwningBufferIsClearedAndRoundedToWholeWords) {
  CBitBuffer buffer(6);
  EXPECT_EQ(buffer.GetSize(), 48u);
  for (size_t i = 0; i < buffer.ByteSize(); ++i) EXPECT_EQ(buffer.Data()[i], 0);
  // The last 16 bits sit in a word whose two trailing bytes lie past the
  // size; a full-width write there keeps to the size.
  ASSERT_TRUE(buffer.SetPosition(32));
  buffer.WriteBits(0xFFFFFFFFu, 32);
  EXPECT_EQ(buffer.GetPosition(), 48u);
}

TEST(BitBuffer, NullStorageIsAnEmptyStream) {
  CBitBuffer buffer(nullptr, 16, false);
  EXPECT_EQ(buffer.GetSize(), 0u);
  buffer.WriteBits(7, 3);
  EXPECT_EQ(buffer.ReadBits(3), 0u);
  EXPECT_FALSE(buffer.ReadBool());
}

// Fields that lie wholly in the storage are packed in place, the others (near
// the end of a buffer whose byte count is not a multiple of 4) through
// reservations: both give the bytes of the bit model, and a wrapping buffer
// never touches a byte past its own.
TEST(BitBuffer, FieldsInPlaceAndReservedGiveTheSameBytes) {
  for (size_t bytes : {size_t{13}, size_t{16}, size_t{64}}) {
    std::vector<uint8_t> storage(bytes + 4, 0xEE);
    std::vector<uint8_t> model(bytes, 0);
    std::fill(storage.begin(), storage.begin() + bytes, 0);
    CBitBuffer buffer(storage.data(), bytes, false);
    uint32_t x = 12345;
    std::vector<std::pair<uint32_t, uint32_t>> written;  // value, width
    uint32_t p = 0;
    while (true) {
      x = x * 1664525u + 1013904223u;
      const uint32_t width = 1 + (x >> 27);
      const uint32_t value = x * 2654435761u;
      if (p + width > bytes * 8) break;
      buffer.WriteBits(value, width);
      for (uint32_t i = 0; i < width; ++i) {
        if ((value >> (width - 1 - i)) & 1) model[(p + i) / 8] |= static_cast<uint8_t>(0x80 >> ((p + i) % 8));
      }
      written.emplace_back(value, width);
      p += width;
    }
    ASSERT_EQ(buffer.GetPosition(), p);
    EXPECT_EQ(std::vector<uint8_t>(storage.begin(), storage.begin() + bytes), model) << bytes;
    for (size_t i = bytes; i < storage.size(); ++i)
      EXPECT_EQ(storage[i], 0xEE) << "byte " << i << " of " << bytes;
    ASSERT_TRUE(buffer.SetPosition(0));
    for (const auto& [value, width] : written) {
      const uint32_t mask = width == 32 ? ~0u : (1u << width) - 1;
      ASSERT_EQ(buffer.ReadBits(width), value & mask) << bytes;
    }
    // A field that would pass the end is cut there, in place or not.
    ASSERT_TRUE(buffer.SetPosition(static_cast<uint32_t>(bytes * 8 - 5)));
    buffer.WriteBits(0xFFFFFFFFu, 32);
    EXPECT_EQ(buffer.GetPosition(), bytes * 8);
    EXPECT_EQ(storage[bytes - 1] & 0x1F, 0x1F);
    EXPECT_EQ(storage[bytes], 0xEE);
  }
}
