/*
 * Pins the text hash to fixed values and checks its different routes against each other. CrcString
 * folds ASCII capitals before hashing, while CrcBuffer takes the bytes as they are. Both start
 * from a seed, which may be the hash of the text before, so pieces chain. The faster buffer forms
 * are held to crc_detail::CrcBufferBytewise as the reference, and CrcString is held to
 * CrcStringConst.
 */
#include "core/text/crc_string.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string_view>
#include <vector>

TEST(CrcString, CheckValues) {
  EXPECT_EQ(CrcString(0, "123456789"), 0xFC891918u);
  EXPECT_EQ(CrcString(0, "abc"), 0x648CBB73u);
  EXPECT_EQ(CrcString(0, "ABC"), 0x648CBB73u);
  EXPECT_EQ(CrcString(0, "default"), 0x8F651465u);
  EXPECT_EQ(CrcString(0, "Game.Restart"), 0xFB5E12A7u);
  EXPECT_EQ(CrcStringConst("Game.Restart"), 0xFB5E12A7u);
  EXPECT_EQ(CrcStringConst("123456789"), CrcString(0, "123456789"));
}

TEST(CrcString, NullAndEmptyGiveSeed) {
  EXPECT_EQ(CrcString(0, nullptr), 0u);
  EXPECT_EQ(CrcString(0, ""), 0u);
  EXPECT_EQ(CrcString(0x1234u, ""), 0x1234u);
  EXPECT_EQ(CrcBuffer(77u, 0, "abc"), 77u);
  EXPECT_EQ(CrcBuffer(77u, 3, nullptr), 77u);
  // Starting at 5 lets the first check see the key overwritten: null text gives 0, not the old
  // key.
  NameKey key = 5;
  MakeNameKey(key, nullptr);
  EXPECT_EQ(key, 0u);
  MakeNameKey(key, "");
  EXPECT_EQ(key, 0u);
  MakeBufferKey(key, 3, nullptr);
  EXPECT_EQ(key, 0u);
}

TEST(CrcString, CaseFoldingIsAsciiOnly) {
  EXPECT_EQ(CrcString(0, "Shell"), CrcString(0, "SHELL"));
  // These two bytes differ by 0x20, just as 'A' and 'a' do, yet must stay distinct.
  EXPECT_NE(CrcString(0, "\xC4"), CrcString(0, "\xE4"));
  EXPECT_NE(CrcBuffer(0, 3, "ABC"), CrcString(0, "ABC"));
  EXPECT_EQ(CrcBuffer(0, 3, "abc"), CrcString(0, "ABC"));
  EXPECT_EQ(CrcBuffer(0, 9, "123456789"), 0xFC891918u);
}

TEST(CrcString, HashesChain) {
  const uint32_t whole = CrcString(0, "CActivateCinematic::OnPlay");
  EXPECT_EQ(CrcString(CrcString(0, "CActivateCinematic"), "::OnPlay"), whole);
  NameKey key = 0;
  MakeNameKey(key, "CActivateCinematic");
  // ExtendNameKey goes on from the key's present value, where MakeNameKey starts afresh.
  ExtendNameKey(key, "::OnPlay");
  EXPECT_EQ(key, whole);
}

TEST(CrcString, CrcBufferMatchesTheBytewiseLoopOnEveryLengthAndAlignment) {
  // Random bytes, seeds, lengths around the 16-byte steps and start offsets
  // off every alignment: the wide loop gives the byte loop's value each time.
  std::vector<unsigned char> bytes(70000);
  // A fixed, non-zero start repeats the same sequence on each run, so a failure can be reproduced;
  // from zero these shifts would yield only zeros.
  uint32_t x = 0x9E3779B9u;
  auto next = [&x] {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
  };
  for (unsigned char& b : bytes) b = static_cast<unsigned char>(next());
  for (size_t offset = 0; offset < 8; ++offset) {
    for (size_t length = 1; length <= 80; ++length) {
      const uint32_t seed = (length % 3 == 0) ? 0 : next();
      ASSERT_EQ(CrcBuffer(seed, length, bytes.data() + offset),
                crc_detail::CrcBufferBytewise(seed, length, bytes.data() + offset))
          << "offset " << offset << " length " << length;
    }
  }
  for (int trial = 0; trial < 50; ++trial) {
    const size_t offset = next() % 64;
    // The modulo keeps the range inside the vector: at offset 63 the length is at most 69936,
    // ending at 69999.
    const size_t length = next() % (bytes.size() - offset);
    const uint32_t seed = next();
    ASSERT_EQ(CrcBuffer(seed, length, bytes.data() + offset),
              crc_detail::CrcBufferBytewise(seed, length, bytes.data() + offset))
        << "offset " << offset << " length " << length;
  }
  // A buffer hashed in pieces chains like a whole one.
  const uint32_t whole = CrcBuffer(0, 65536, bytes.data());
  // The cut at 1000 is no multiple of 16, so the first piece ends in an 8-byte tail.
  EXPECT_EQ(CrcBuffer(CrcBuffer(0, 1000, bytes.data()), 64536, bytes.data() + 1000), whole);
  EXPECT_EQ(CrcBuffer(0, 16, "0123456789abcdef"),
            crc_detail::CrcBufferBytewise(0, 16, reinterpret_cast<const unsigned char*>("0123456789abcdef")));
}

TEST(CrcString, TheTableFormMatchesTheBytewiseLoop) {
  // The form processors without carry-less multiplication run, on long
  // buffers too.
  std::vector<unsigned char> bytes(5000);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 131 + (i >> 7));
  // Lengths lie on both sides of 16 and 64; the longest, 4999 from offset 1, ends exactly at the
  // vector's end.
  for (size_t length : {1u, 15u, 16u, 17u, 63u, 64u, 65u, 200u, 4999u}) {
    EXPECT_EQ(crc_detail::CrcBufferTables(0x5A5A5A5Au, length, bytes.data() + 1),
              crc_detail::CrcBufferBytewise(0x5A5A5A5Au, length, bytes.data() + 1))
        << length;
  }
  EXPECT_EQ(crc_detail::CrcBufferTables(9u, 0, bytes.data()), 9u);
  EXPECT_EQ(crc_detail::CrcBufferTables(0, 9, "123456789"), 0xFC891918u);
}

TEST(CrcString, EveryByteFoldsAsTheLowerCaseTableSays) {
  // Each byte value at each place of an 8-byte step and of the tail, among
  // neighbours that are capitals, small letters and high bytes.
  for (int value = 1; value < 256; ++value) {
    // 19 bytes make two 8-byte steps and a tail of three. Value 0 is left out because it would end
    // the text early.
    for (size_t place = 0; place < 19; ++place) {
      char text[20];
      // '@', '[', '`' and '{' are the direct neighbours of A-Z and a-z, so a folding range one too
      // wide shows up.
      for (size_t i = 0; i < 19; ++i) text[i] = "Az@[`{\xC4\xE4Zq"[i % 10];
      text[place] = static_cast<char>(value);
      text[19] = '\0';
      ASSERT_EQ(CrcString(0, text), CrcStringConst(std::string_view(text, 19))) << value << " at " << place;
    }
  }
  EXPECT_EQ(CrcString(0, "CActivateCinematic::OnPlay!"), CrcStringConst("cactivatecinematic::onplay!"));
}
