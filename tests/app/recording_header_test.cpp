// The recording header's reset, seal and acceptance as a reader sees them,
// and the class table's snapshot members.
#include <gtest/gtest.h>

#include "app/recording.h"
#include "core/serial/serializable.h"
#include "foundation/class_table.h"

namespace {

TEST(RecordingHeaderAcceptanceTest, SealedChecksumsOfKnownHeaders) {
  const struct {
    uint32_t level, start, end, crc;
  } cases[] = {
      {0, 0, 0, 0x0C1A3A85u},
      {7, 123456, 0, 0x0456671Cu},
      {7, 123456, 654321, 0xD5DDFF1Cu},
  };
  // The three cases differ only in the sealed words, so each expected checksum pins one more
  // field: the first has none set, the second adds level and start time, the third adds the end
  // time.
  for (const auto& c : cases) {
    RecordingHeader header;
    header.Init();
    header.level_id = c.level;
    header.start_time = c.start;
    header.end_time = c.end;
    header.Seal();
    EXPECT_EQ(header.checksum, c.crc) << c.level << " " << c.start << " " << c.end;
    EXPECT_TRUE(header.IsValid());
  }
}

TEST(RecordingHeaderAcceptanceTest, AResetHeaderIsZeroedWholeAndRefusedUntilSealed) {
  RecordingHeader header;
  // Dirties a padding byte and the flags first, so the zeros found below come from Init and not
  // from a freshly made object.
  header.padding[1] = 0x5A;
  header.flags = 0xFC;
  header.Init();
  uint8_t bytes[kRecordingHeaderBytes];
  header.Encode(bytes);
  EXPECT_EQ(bytes[0], 0x52);
  EXPECT_EQ(bytes[1], 0x50);
  EXPECT_EQ(bytes[2], 0x67);
  EXPECT_EQ(bytes[3], 0x00);
  // Nothing of earlier contents survives, padding and flag bits included.
  for (size_t i = 4; i < kRecordingHeaderBytes; ++i) ASSERT_EQ(bytes[i], 0) << i;
  // Init leaves the checksum zero, while an all-zero header seals to 0x0C1A3A85, so the two cannot
  // agree before Seal.
  EXPECT_FALSE(header.IsValid());
  header.Seal();
  EXPECT_TRUE(header.IsValid());
}

TEST(RecordingHeaderAcceptanceTest, AnyChangedByteOrAnotherVersionIsRefused) {
  RecordingHeader header;
  header.Init();
  header.level_id = 7;
  header.start_time = 123456;
  header.Seal();
  uint8_t good[kRecordingHeaderBytes];
  header.Encode(good);
  // Every checked offset class: the words, the flags, both blocks, padding.
  for (size_t offset : {8u, 12u, 16u, 20u, 21u, 276u, 277u, 1156u, 1157u, 1159u}) {
    uint8_t bytes[kRecordingHeaderBytes];
    std::copy(good, good + sizeof good, bytes);
    // Flipping one bit makes sure the byte differs, and each offset starts from a fresh copy so
    // that changes do not add up.
    bytes[offset] ^= 0x04;
    RecordingHeader read;
    read.Decode(bytes);
    EXPECT_FALSE(read.IsValid()) << offset;
  }
  for (uint16_t version : {102, 104, 0}) {
    RecordingHeader other = header;
    other.version = version;
    // Sealed again after the change, so the checksum is right and the version alone causes the
    // refusal.
    other.Seal();
    EXPECT_FALSE(other.IsValid()) << version;
  }
  RecordingHeader foreign = header;
  foreign.magic = 0x5053;
  // The magic is outside the checksum, so IsValid has to compare it separately.
  EXPECT_EQ(foreign.ComputeChecksum(), header.checksum);
  EXPECT_FALSE(foreign.IsValid());
}

CSerializable* NoObject() { return nullptr; }

TEST(ClassTableSnapshotTest, FactoriesByIndexAndTheSnapshotReset) {
  CClassTable table;
  EXPECT_EQ(table.GetFactory(0), nullptr);
  ASSERT_EQ(table.Register("CThing", &NoObject), 0);
  // Index 1 is one past the only entry; out-of-range values, negative ones included, give null.
  for (int32_t index : {-1, 1, 256, 0x7FFFFFFF}) EXPECT_EQ(table.GetFactory(index), nullptr) << index;
  EXPECT_EQ(table.GetFactory(0), &NoObject);

  table.SetSnapshotUsed();
  EXPECT_TRUE(table.IsSnapshotUsed());
  // The second pass resets a table that is already reset, which must change nothing.
  for (int run = 0; run < 2; ++run) {
    table.ResetSnapshot();
    EXPECT_FALSE(table.IsSnapshotUsed());
    EXPECT_EQ(CSerializable::FirstObject(), nullptr);
  }
}

}  // namespace
