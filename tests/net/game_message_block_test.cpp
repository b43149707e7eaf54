#include "net/game_message_block.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/serial/bit_buffer.h"

namespace {

TEST(RecordGameMessageBlock, WritesKindLengthHeaderAndPayloadBitForBit) {
  CBitBuffer stream(64);
  GameMessageBlock block;
  for (size_t i = 0; i < kGameMessageBlockHeaderBytes; ++i) block.header[i] = static_cast<uint8_t>(0xA0 + i);
  const uint8_t payload[] = {0x11, 0x22, 0x33};
  block.payload = payload;
  block.payload_length = sizeof payload;
  ASSERT_TRUE(RecordGameMessageBlock(stream, block));
  EXPECT_EQ(stream.GetPosition(), 2u + 16u + 8u * (19u + 3u));

  stream.SetPosition(0);
  EXPECT_EQ(stream.ReadBits(2), 3u);
  EXPECT_EQ(stream.ReadBits(16), 22u);
  for (size_t i = 0; i < kGameMessageBlockHeaderBytes; ++i) EXPECT_EQ(stream.ReadBits(8), 0xA0u + i);
  for (uint8_t b : payload) EXPECT_EQ(stream.ReadBits(8), b);
  // The kind's two bits come first, most significant bit first: 11 then the
  // length 0x0016 (0000 0000 0001 0110) shifted right by two bits.
  const uint8_t* bytes = stream.Data();
  EXPECT_EQ(bytes[0], 0xC0);
  EXPECT_EQ(bytes[1], 0x05);
  EXPECT_EQ(bytes[2], 0x80 | (0xA0 >> 2));
}

TEST(RecordGameMessageBlock, RefusesBlocksWhoseLengthDoesNotFitAndWritesNothing) {
  CBitBuffer stream(16);
  std::vector<uint8_t> big(kGameMessageBlockMaxPayload + 1, 0);
  GameMessageBlock block;
  block.payload = big.data();
  block.payload_length = big.size();
  EXPECT_FALSE(RecordGameMessageBlock(stream, block));
  block.payload = nullptr;
  block.payload_length = 4;
  EXPECT_FALSE(RecordGameMessageBlock(stream, block));
  EXPECT_EQ(stream.GetPosition(), 0u);
}

}  // namespace
