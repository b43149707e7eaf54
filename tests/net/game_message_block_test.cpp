/*
 * Checks the block that carries one turn's game records, from the turn arithmetic on the game
 * clock to its byte and bit stream forms. Records are appended or merged while they stay under the
 * length limit, read back through a position that stops at the used length, and written behind a
 * 19-byte header. Readers compare the stated length with the capacity and with the bytes at hand
 * before they accept a block. The sender id is not part of the written form, so a reader leaves it
 * as it was.
 */
#include "net/game_message_block.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/serial/bit_buffer.h"
#include "core/time/clock.h"
#include "net/wire_bytes.h"

namespace {

CGameMessageBlock BlockWith(std::initializer_list<std::vector<uint8_t>> records, uint32_t turn = 0) {
  CGameMessageBlock block;
  block.Init(turn);
  for (const std::vector<uint8_t>& record : records) block.AppendRecordBytes(record.size(), record.data());
  return block;
}

// The bytes after the kind count upwards, so a payload copied to the wrong place shows up in a
// comparison.
std::vector<uint8_t> Record(uint8_t kind, size_t size) {
  std::vector<uint8_t> record(size, 0);
  record[0] = kind;
  for (size_t i = 1; i < size; ++i) record[i] = static_cast<uint8_t>(i);
  return record;
}

TEST(TurnStamps, GameTimeGivesFramesTurnsAndBoundaries) {
  struct Case {
    uint32_t ms, frame, turn;
    bool boundary;
  };
  // A frame lasts 33 ms and a turn ten frames, 330 ms. So 329 ms is still frame 9 of turn 0, 330
  // ms opens turn 1, and 3300 ms is frame 100 and the start of turn 10.
  const Case cases[] = {
      {0, 0, 0, true},     {329, 9, 0, false},   {330, 10, 1, true},
      {363, 11, 1, false}, {3299, 99, 9, false}, {3300, 100, 10, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FrameOfTime(c.ms), c.frame) << c.ms;
    EXPECT_EQ(TurnOfTime(c.ms), c.turn) << c.ms;
    EXPECT_EQ(IsTurnBoundaryTime(c.ms), c.boundary) << c.ms;
  }
  // The game clock is shared by the whole process, so the test sets it back to 0 when it is done.
  CClock::GetGameClock().Init(3300);
  EXPECT_EQ(GetCurrentTurn(), 10u);
  EXPECT_EQ(TurnsSince(7), 3u);
  // At turn 10 both 7 and 13 are 3 away: the distance has no sign.
  EXPECT_EQ(TurnsSince(13), 3u);
  EXPECT_EQ(TurnDistance16(0xFFFFFFFEu, 0xFFFF), 1u);  // the 16-bit stamp -1, sign-extended
  EXPECT_TRUE(TurnsOneApart(10, 11));
  CClock::GetGameClock().Init(0);
}

TEST(GameMessageBlock, AnEmptyTurnBlockAtTurnTenWritesItsHeaderAndMarkerLittleEndian) {
  CClock::GetGameClock().Init(3300);
  const CGameMessageBlock block = MakeEmptyTurnBlock(11, GetCurrentTurn(), 0x12345678u);
  CClock::GetGameClock().Init(0);
  uint8_t bytes[64] = {};
  ASSERT_EQ(WriteGameMessageBlockBytes(block, bytes), 20u);
  // Little-endian fields: length 1, the turn words 11 and 12, the current turn 10, the checksum
  // and a record count of 1, together 19 bytes. The single payload byte 0 is the turn marker.
  const uint8_t expected[20] = {0x01, 0x00, 0x0B, 0x00, 0x00, 0x00, 0x0C, 0x00, 0x00, 0x00,
                                0x0A, 0x00, 0x00, 0x00, 0x78, 0x56, 0x34, 0x12, 0x01, 0x00};
  EXPECT_EQ(std::memcmp(bytes, expected, sizeof expected), 0);
  EXPECT_TRUE(block.IsTurnMarker());
  EXPECT_EQ(block.sender_id, kUnknownSender);
}

TEST(GameMessageBlock, InitialisationLeavesTheTurnFieldsUnstampedAndTheSenderUnknown) {
  CGameMessageBlock block = BlockWith({Record(5, 9)}, 4);
  block.sender_id = 3;
  block.checksum = 9;
  // Init must also reset a block that was in use: 0xFFFFFFFF in both turn fields means not stamped
  // yet, while the creation turn takes the argument.
  block.Init(7);
  EXPECT_EQ(block.length, 0);
  EXPECT_EQ(block.record_count, 0);
  EXPECT_EQ(block.run_limit, 0xFFFFFFFFu);
  EXPECT_EQ(block.due_turn, 0xFFFFFFFFu);
  EXPECT_EQ(block.creation_turn, 7u);
  EXPECT_EQ(block.checksum, 0u);
  EXPECT_EQ(block.sender_id, kUnknownSender);
  EXPECT_EQ(block.payload[0], 0);
  EXPECT_FALSE(block.IsTurnMarker());
}

TEST(GameMessageBlock, RecordsAreAppendedUpToTheLimitThatKeepsALoneBlockWithinADatagram) {
  // A 62-byte record at Length 1204 makes 1266; at 1205 it is dropped.
  for (const auto& [start, accepted] : {std::pair<uint16_t, bool>{1204, true}, {1205, false}}) {
    CGameMessageBlock block;
    block.Init(0);
    // Sets the length directly to stand at the edge without filling the payload: 1204 + 62 = 1266
    // is the last length allowed.
    block.length = start;
    const std::vector<uint8_t> record = Record(1, 62);
    EXPECT_EQ(block.AppendRecord(record.data(), record.size()), accepted) << start;
    EXPECT_EQ(block.length, accepted ? 1266 : start);
    EXPECT_EQ(block.record_count, accepted ? 1 : 0);
  }
  // Merging obeys the same limit, and a refused merge changes nothing.
  CGameMessageBlock a;
  a.Init(0);
  a.length = 1000;
  CGameMessageBlock b;
  b.Init(0);
  b.length = 266;
  b.record_count = 3;
  // 1000 + 266 reaches the limit exactly and the record counts add up, 0 + 3. One byte more is
  // then refused.
  EXPECT_TRUE(a.MergeFrom(b));
  EXPECT_EQ(a.length, 1266);
  EXPECT_EQ(a.record_count, 3);
  b.length = 1;
  EXPECT_FALSE(a.MergeFrom(b));
  EXPECT_EQ(a.length, 1266);
}

TEST(GameMessageBlock, ReadingNeverPassesTheUsedPayload) {
  CGameMessageBlock block = BlockWith({Record(5, 9), Record(24, 6)});
  uint8_t out[16] = {};
  EXPECT_EQ(block.PeekKind(), 5);
  ASSERT_TRUE(block.ReadBytes(9, out));
  EXPECT_EQ(out[0], 5);
  EXPECT_EQ(block.PeekKind(), 24);
  // A refused read leaves the position where it was, which is why the six bytes can still be read
  // afterwards.
  EXPECT_FALSE(block.ReadBytes(7, out));  // only 6 are left
  ASSERT_TRUE(block.ReadBytes(6, out));
  EXPECT_EQ(block.PeekKind(), -1);
  EXPECT_FALSE(block.ReadBytes(1, out));
  block.Rewind();
  EXPECT_EQ(block.PeekKind(), 5);
}

TEST(GameMessageBlock, CopiesTakeTheSenderOnlyWhenAskedTo) {
  CGameMessageBlock source = BlockWith({Record(9, 17)}, 5);
  source.sender_id = 4;
  source.due_turn = 7;
  CGameMessageBlock copy;
  copy.CopyFrom(source);
  EXPECT_EQ(copy.sender_id, 4u);
  EXPECT_EQ(copy.due_turn, 7u);
  EXPECT_EQ(copy.length, 17);
  EXPECT_EQ(std::memcmp(copy.payload, source.payload, 17), 0);
  CGameMessageBlock into;
  into.sender_id = 9;
  // CopyInto does not keep the target's old sender 9 either; it resets it to unknown, so the two
  // blocks no longer count as the same sender's.
  source.CopyInto(into);
  EXPECT_EQ(into.sender_id, kUnknownSender);
  EXPECT_EQ(into.creation_turn, 5u);
  EXPECT_EQ(into.record_count, 1);
  EXPECT_TRUE(copy.SameSenderAndTurn(source));
  EXPECT_FALSE(into.SameSenderAndTurn(source));
}

TEST(GameMessageBlock, AReceivedBlockMustFitItsBytes) {
  CGameMessageBlock block = BlockWith({Record(5, 9)}, 2);
  uint8_t bytes[64] = {};
  // The size is 19 + 9 = 28 bytes. With 27 the payload is cut short, and 18 cannot hold the
  // header.
  const size_t size = WriteGameMessageBlockBytes(block, bytes);
  CGameMessageBlock read;
  ASSERT_TRUE(ReadGameMessageBlockBytes(read, bytes, size));
  EXPECT_EQ(read.length, 9);
  EXPECT_EQ(read.creation_turn, 2u);
  EXPECT_EQ(read.sender_id, kUnknownSender);
  EXPECT_FALSE(ReadGameMessageBlockBytes(read, bytes, size - 1));  // the payload runs past
  EXPECT_FALSE(ReadGameMessageBlockBytes(read, bytes, 18));        // no whole header
  wire::PutU16(bytes, 1286);
  // The buffer really holds the 1286 bytes the header claims, so nothing but the capacity check
  // can refuse it.
  std::vector<uint8_t> big(19 + 1286, 0);
  std::memcpy(big.data(), bytes, 19);
  EXPECT_FALSE(ReadGameMessageBlockBytes(read, big.data(), big.size()));  // above the capacity
}

TEST(RecordGameMessageBlock, ALengthFiveBlockTakes210BitsLedByTheTwoBitTagThree) {
  CGameMessageBlock block = BlockWith({Record(11, 5)}, 3);
  block.due_turn = 5;
  CBitBuffer stream(64);
  ASSERT_TRUE(RecordGameMessageBlock(stream, block));
  // 2 tag bits, 16 bits for the total, 19 header bytes and 5 payload bytes: 2 + 16 + 152 + 40 =
  // 210. The total field counts header and payload, 19 + 5 = 24.
  EXPECT_EQ(stream.GetPosition(), 210u);
  stream.SetPosition(0);
  EXPECT_EQ(stream.ReadBits(2), 3u);
  EXPECT_EQ(stream.ReadBits(16), 24u);
  uint8_t header[19];
  block.EncodeHeader(header);
  for (uint8_t byte : header) EXPECT_EQ(stream.ReadBits(8), byte);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(stream.ReadBits(8), block.payload[i]);
  EXPECT_FALSE(RecordGameMessageBlock(nullptr, block));
}

TEST(ReadGameMessageBlock, ReadsBackWhatWasRecordedAndKeepsTheSenderAndReadPosition) {
  CGameMessageBlock block = BlockWith({Record(5, 9), Record(29, 5)}, 6);
  block.due_turn = 8;
  CBitBuffer stream(64);
  RecordGameMessageBlock(stream, block);
  // A bare tag 1 follows the block. The second read finds it only if the first one consumed
  // exactly the bits of the block.
  stream.WriteBits(1, 2);
  stream.SetPosition(0);
  CGameMessageBlock read;
  read.sender_id = 42;
  uint32_t tag = 0;
  ASSERT_EQ(ReadGameMessageBlock(stream, read, &tag), BlockReadResult::kBlock);
  EXPECT_EQ(tag, 3u);
  EXPECT_EQ(read.sender_id, 42u);
  EXPECT_EQ(read.ReadPosition(), 0u);
  EXPECT_EQ(read.due_turn, 8u);
  EXPECT_EQ(read.record_count, 2);
  EXPECT_EQ(std::memcmp(read.payload, block.payload, block.length), 0);
  EXPECT_EQ(ReadGameMessageBlock(stream, read, &tag), BlockReadResult::kOtherTag);
  EXPECT_EQ(tag, 1u);
}

TEST(ReadGameMessageBlock, ADamagedBlockIsRefusedWithoutReadingPastItsPayload) {
  struct Case {
    const char* what;
    uint16_t length;
    uint32_t total;
    size_t payload_bytes;
  };
  // Each case breaks one rule and keeps the others: 1286 has a matching total and a full payload,
  // 25 is one more than 5 + 19, and 40 is matched by its total but has 10 bytes behind it.
  const Case cases[] = {
      {"length above the capacity", 1286, 1286 + 19, 1286},
      {"total other than length + 19", 5, 25, 5},
      {"payload cut short", 40, 59, 10},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> storage(1600, 0);
    CBitBuffer stream(storage.data(), storage.size(), false);
    stream.WriteBits(3, 2);
    stream.WriteBits(c.total, 16);
    uint8_t header[19] = {};
    wire::PutU16(header, c.length);
    stream.WriteBytes(header, sizeof header);
    for (size_t i = 0; i < c.payload_bytes; ++i) stream.WriteBits(0xAB, 8);
    const uint32_t end = stream.GetPosition();
    // A second view over the same storage ends at the last byte written, so the reader meets a
    // real end. In the cut-short case 250 bits give 32 bytes.
    CBitBuffer bounded(storage.data(), (end + 7) / 8, false);
    CGameMessageBlock block;
    EXPECT_EQ(ReadGameMessageBlock(bounded, block), BlockReadResult::kDamaged) << c.what;
    // Even a refused block must keep a length within its capacity, since other code uses the
    // length to walk the payload.
    EXPECT_LE(block.length, kGameMessageBlockCapacity) << c.what;
  }
}

}  // namespace
