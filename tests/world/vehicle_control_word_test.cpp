/*
 * Pins the bit layouts of a two-byte control word: a signed 7-bit axis in the first byte, then a
 * signed 6-bit axis and two flags in the second. The compact form packs these into 16 bits with
 * one filler bit; the pass form spends 18 bits, is written in pass 4 and read in pass 5. Known
 * words fix the exact bits, and round trips then check that both directions agree. Each stream
 * must be rewound before it is read back.
 */
#include "world/vehicle_control_word.h"

#include <gtest/gtest.h>

#include "core/serial/bit_buffer.h"

namespace {

VehicleControlWord Word(uint8_t b0, uint8_t b1) {
  VehicleControlWord w;
  w.bytes[0] = b0;
  w.bytes[1] = b1;
  return w;
}

TEST(VehicleControlWordTest, CompactFormOfAKnownWord) {
  CBitBuffer stream(4);
  EncodeControlWordCompact(Word(0x7F, 0xC1), stream);
  ASSERT_EQ(stream.GetPosition(), 16u);
  stream.SetPosition(0);
  // 0xFE07 is seven ones for axis -1, a zero eighth bit, 000001 for axis 1, then both flags.
  EXPECT_EQ(stream.ReadBits(16), 0xFE07u);
}

TEST(VehicleControlWordTest, PassFormOfAKnownWord) {
  CBitBuffer stream(4);
  VehicleControlWord w = Word(0x7F, 0xC1);
  SerializeControlWord(w, stream, 4);
  ASSERT_EQ(stream.GetPosition(), 18u);
  stream.SetPosition(0);
  EXPECT_EQ(stream.ReadBits(8), 0xFFu);  // -1 sign-extended to 8 bits
  EXPECT_EQ(stream.ReadBits(8), 0x01u);
  EXPECT_TRUE(stream.ReadBool());
  EXPECT_TRUE(stream.ReadBool());
  // Passes 0 to 3 must leave the stream untouched, or everything after the word would shift.
  for (int pass : {0, 1, 2, 3}) {
    CBitBuffer other(4);
    SerializeControlWord(w, other, pass);
    EXPECT_EQ(other.GetPosition(), 0u) << pass;
  }
}

TEST(VehicleControlWordTest, BothFormsRoundTripAndNeverCarryTheSpareBit) {
  const uint8_t firsts[] = {0x00, 0x7F, 0x40, 0x3C, 0xC4, 0x80};
  const uint8_t seconds[] = {0x00, 0xC1, 0x3F, 0x22, 0x9E, 0x40};
  for (uint8_t b0 : firsts) {
    for (uint8_t b1 : seconds) {
      const VehicleControlWord w = Word(b0, b1);
      for (int form = 0; form < 2; ++form) {
        CBitBuffer stream(4);
        VehicleControlWord source = w;
        if (form == 0) {
          EncodeControlWordCompact(source, stream);
        } else {
          SerializeControlWord(source, stream, 4);
        }
        stream.SetPosition(0);
        for (uint8_t spare : {uint8_t{0x00}, uint8_t{0x80}}) {
          stream.SetPosition(0);
          // The target starts with junk: 0x55 must be overwritten, while bit 7 of the first byte
          // must survive decoding.
          VehicleControlWord read = Word(spare, 0x55);
          if (form == 0) {
            DecodeControlWordCompact(read, stream);
          } else {
            SerializeControlWord(read, stream, 5);
          }
          EXPECT_EQ(read.bytes[0], static_cast<uint8_t>((b0 & 0x7F) | spare)) << int(b0) << " form " << form;
          EXPECT_EQ(read.bytes[1], b1) << int(b1) << " form " << form;
        }
      }
    }
  }
}

TEST(VehicleControlWordTest, CompactDecodeIgnoresTheEighthBit) {
  CBitBuffer stream(4);
  stream.WriteBits(0xFF07u, 16);  // the eighth bit set
  stream.SetPosition(0);
  VehicleControlWord read;
  DecodeControlWordCompact(read, stream);
  EXPECT_EQ(read.bytes[0], 0x7F);
  EXPECT_EQ(read.bytes[1], 0xC1);
  EXPECT_EQ(read.FirstAxis(), -1);
  EXPECT_EQ(read.SecondAxis(), 1);
}

TEST(VehicleControlWordTest, AxesAreSignedFields) {
  VehicleControlWord w;
  w.SetFirstAxis(-60);
  w.SetSecondAxis(-30);
  w.SetFlags(true, false);
  EXPECT_EQ(w.FirstAxis(), -60);
  EXPECT_EQ(w.SecondAxis(), -30);
  EXPECT_TRUE(w.FirstFlag());
  EXPECT_FALSE(w.SecondFlag());
  // The setter must replace the old bits: -60 is 0x44, and merging 63 (0x3F) into it would give
  // 0x7F, which reads as -1.
  w.SetFirstAxis(63);
  EXPECT_EQ(w.FirstAxis(), 63);
}

}  // namespace
