// An environment-emitter record read field by field into its native form.
#include "effects/ambient/environment_emitter_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/text/crc_string.h"
#include "foundation/level/package_format.h"

namespace {

// Fills the fields with mostly distinct values, so that reading one from a neighbour's offset
// shows up. The floats are all exact in binary, which lets the test compare them with plain
// equality.
std::vector<uint8_t> FullRecord() {
  std::vector<uint8_t> r(EnvironmentEmitterRecord::kBytes, 0);
  // Four rows of four: the x, y and z axes, then the origin, with each row's last number going to
  // column_w. The axes are a quarter turn about y, so x and z cannot be swapped unnoticed.
  const float matrix[16] = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 10, 2, 20, 1};
  for (int i = 0; i < 16; ++i) StoreLEF32(r.data() + 4 * i, matrix[i]);
  StoreLE32(r.data() + 64, 0xDEADBEEF);  // not read
  StoreLE32(r.data() + 68, CrcString(0, "Chickens"));
  StoreLEF32(r.data() + 72, 10.0f);
  StoreLEF32(r.data() + 76, 1.5f);
  StoreLEF32(r.data() + 80, 4.0f);
  StoreLEF32(r.data() + 84, 0.75f);
  // Copies the 8 characters without a closing 0; the zeroed buffer supplies it.
  std::memcpy(r.data() + 88, "Gnat,Fly", 8);
  // A negative count shows that the field is read back as signed.
  StoreLE32(r.data() + 344, static_cast<uint32_t>(-7));
  StoreLEF32(r.data() + 348, 2.5f);
  const float colour[4] = {0.25f, 0.5f, 0.75f, 1.0f};
  for (int i = 0; i < 4; ++i) StoreLEF32(r.data() + 352 + 4 * i, colour[i]);
  r[368] = 3;
  return r;
}

TEST(EnvironmentEmitterRecordTest, EveryFieldIsReadFromItsOffset) {
  const std::vector<uint8_t> bytes = FullRecord();
  EnvironmentEmitterRecord record;
  ASSERT_TRUE(ParseEnvironmentEmitterRecord(bytes.data(), static_cast<uint32_t>(bytes.size()), record));
  EXPECT_EQ(record.axis_x.z, -1.0f);
  EXPECT_EQ(record.axis_y.y, 1.0f);
  EXPECT_EQ(record.axis_z.x, 1.0f);
  EXPECT_EQ(record.origin.x, 10.0f);
  EXPECT_EQ(record.origin.y, 2.0f);
  EXPECT_EQ(record.origin.z, 20.0f);
  EXPECT_EQ(record.column_w[3], 1.0f);
  EXPECT_EQ(record.type, CrcString(0, "Chickens"));
  EXPECT_EQ(record.half_extents.x, 10.0f);
  EXPECT_EQ(record.half_extents.y, 1.5f);
  EXPECT_EQ(record.half_extents.z, 4.0f);
  EXPECT_EQ(record.size, 0.75f);
  EXPECT_EQ(record.text, "Gnat,Fly");
  EXPECT_EQ(record.count, -7);
  EXPECT_EQ(record.interval, 2.5f);
  EXPECT_EQ(record.colour[0], 0.25f);
  EXPECT_EQ(record.colour[3], 1.0f);
  EXPECT_EQ(record.flag, 3);
  // Placement puts the split fields back in the record's order: m[2] is the x axis's z, m[12] the
  // origin's x and m[15] the last of column_w.
  float m[16];
  record.Placement(m);
  EXPECT_EQ(m[2], -1.0f);
  EXPECT_EQ(m[12], 10.0f);
  EXPECT_EQ(m[15], 1.0f);
}

// The text field holds 256 bytes: a text filling it without a 0 byte ends
// at its last byte, never reading into the count behind it.
TEST(EnvironmentEmitterRecordTest, ATextWithoutItsEndStopsAtTheFieldsLastByte) {
  std::vector<uint8_t> bytes = FullRecord();
  // Fills bytes 88 to 343; the count starts at 344.
  std::memset(bytes.data() + 88, 'a', 256);
  EnvironmentEmitterRecord record;
  ASSERT_TRUE(ParseEnvironmentEmitterRecord(bytes.data(), static_cast<uint32_t>(bytes.size()), record));
  EXPECT_EQ(record.text, std::string(256, 'a'));
}

TEST(EnvironmentEmitterRecordTest, AShortOrMissingRecordIsRefusedAndLeavesTheRecordAsItWas) {
  const std::vector<uint8_t> bytes = FullRecord();
  EnvironmentEmitterRecord record;
  // The bytes hold a count of -7, so a refusal that had already written that field would replace
  // the 99.
  record.count = 99;
  EXPECT_FALSE(ParseEnvironmentEmitterRecord(bytes.data(), EnvironmentEmitterRecord::kBytes - 1, record));
  EXPECT_FALSE(ParseEnvironmentEmitterRecord(bytes.data(), 0, record));
  // The length is sufficient here, so only the null pointer can cause the refusal.
  EXPECT_FALSE(ParseEnvironmentEmitterRecord(nullptr, EnvironmentEmitterRecord::kBytes, record));
  EXPECT_EQ(record.count, 99);
  // A longer record reads the same fields.
  std::vector<uint8_t> longer = bytes;
  // Adds 31 bytes of 0xFF behind the 369. The flag must still come from byte 368; taken from the
  // end of the data it would be 255.
  longer.resize(400, 0xFF);
  EXPECT_TRUE(ParseEnvironmentEmitterRecord(longer.data(), static_cast<uint32_t>(longer.size()), record));
  EXPECT_EQ(record.flag, 3);
}

}  // namespace
