// The console's configuration values and the dashboard's launch record.
#include "platform/system/system_library.h"

#include <gtest/gtest.h>

namespace {

class SystemLibraryTest : public ::testing::Test {
 protected:
  // The configuration values outlive a test, and the first one expects to find 0, so whatever a
  // test sets is put back here.
  void TearDown() override { platform::ResetConfigValues(); }
};

TEST_F(SystemLibraryTest, ConfigurationValuesReadBackWithinTheTable) {
  uint32_t value = 99;
  ASSERT_TRUE(platform::QueryConfigValue(platform::kConfigMiscFlags, &value));
  EXPECT_EQ(value, 0u);
  ASSERT_TRUE(platform::SetConfigValue(platform::kConfigMiscFlags, 4));
  ASSERT_TRUE(platform::QueryConfigValue(platform::kConfigMiscFlags, &value));
  EXPECT_EQ(value, 4u);
  // The count is the first index past the table, so both calls must refuse it or anything above.
  EXPECT_FALSE(platform::QueryConfigValue(platform::kConfigValueCount, &value));
  EXPECT_FALSE(platform::SetConfigValue(1000, 1));
}

TEST_F(SystemLibraryTest, TheMemoryRelaunchRecordHoldsFourWordsAndZeros) {
  // Both counts exceed 255, so the second byte is used too: 371 is 0x173, stored as 0x73 then
  // 0x01.
  const struct {
    uint32_t blocks;
  } cases[] = {{371}, {389}};
  for (const auto& c : cases) {
    const platform::DashboardRecord record = platform::MemoryDashboardRecord('U', c.blocks);
    ASSERT_EQ(record.size(), 3072u);
    EXPECT_EQ(platform::DashboardRecordWord(record, 0), 2u);
    EXPECT_EQ(platform::DashboardRecordWord(record, 1), 0u);
    // 85 is the character code of 'U', the drive letter passed in.
    EXPECT_EQ(platform::DashboardRecordWord(record, 2), 85u);
    EXPECT_EQ(platform::DashboardRecordWord(record, 3), c.blocks);
    // Little-endian on every host.
    EXPECT_EQ(record[12], static_cast<uint8_t>(c.blocks & 0xFF));
    EXPECT_EQ(record[13], static_cast<uint8_t>(c.blocks >> 8));
    size_t nonzero = 0;
    for (size_t i = 16; i < record.size(); ++i) nonzero += record[i] != 0;
    EXPECT_EQ(nonzero, 0u);
  }
  // Word 768 would start at byte 3072, just past the record's end, and reads as 0.
  EXPECT_EQ(platform::DashboardRecordWord(platform::MemoryDashboardRecord('U', 1), 768), 0u);
}

}  // namespace
