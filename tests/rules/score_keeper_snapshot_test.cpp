// The score keeper's snapshot share: the flags, the winner and the ribbons
// read back as written, none written as winner 0; a share cut short, or one
// that holds score targets or actions, is refused and changes nothing.
#include <gtest/gtest.h>

#include "core/serial/bit_buffer.h"
#include "core/text/crc_string.h"
#include "rules/rules_services.h"

namespace {

constexpr uint32_t kScoreKeeperSnapshotAllies = CrcStringConst("Allies");
constexpr uint32_t kShareBits = 1 + 1 + 32 + 8 * 32 + 32 + 32;

class ScoreKeeperSnapshotTest : public ::testing::Test {
 protected:
  void SetUp() override { CScoreKeeper::Get().Reset(); }
  void TearDown() override { CScoreKeeper::Get().Reset(); }
  static void WriteShare(CBitBuffer& buffer) {
    for (int pass : {0, 2, 4}) ASSERT_TRUE(CScoreKeeper::Get().Serialize(buffer, pass));
  }
  static bool ReadShare(CBitBuffer& buffer) {
    for (int pass : {1, 3, 5})
      if (!CScoreKeeper::Get().Serialize(buffer, pass)) return false;
    return true;
  }
};

TEST_F(ScoreKeeperSnapshotTest, FlagsWinnerAndRibbonsReadBackAsWritten) {
  struct Case {
    uint32_t winner;
    uint32_t written;
  };
  for (const Case c : {Case{kScoreKeeperSnapshotAllies, kScoreKeeperSnapshotAllies}, Case{CScoreKeeper::kNoWinner, 0u}}) {
    CScoreKeeper& keeper = CScoreKeeper::Get();
    keeper.Reset();
    keeper.match_flag = 1;
    keeper.no_objectives = 0;
    keeper.winning_faction = c.winner;
    keeper.ribbons[0] = 0x11111111u;
    keeper.ribbons[7] = 0x77777777u;
    keeper.mission_time = 12.5f;
    CBitBuffer buffer(64);
    WriteShare(buffer);
    // Writing changes nothing of the writer's.
    EXPECT_EQ(keeper.winning_faction, c.winner);
    ASSERT_EQ(buffer.GetPosition(), kShareBits);
    ASSERT_TRUE(buffer.SetPosition(2));
    EXPECT_EQ(buffer.ReadBits(32), c.written);
    keeper.Reset();
    keeper.mission_time = 3.0f;
    ASSERT_TRUE(buffer.SetPosition(0));
    ASSERT_TRUE(ReadShare(buffer));
    EXPECT_EQ(buffer.GetPosition(), kShareBits);
    EXPECT_EQ(keeper.match_flag, 1);
    EXPECT_EQ(keeper.no_objectives, 0);
    EXPECT_EQ(keeper.winning_faction, c.winner);
    EXPECT_EQ(keeper.ribbons[0], 0x11111111u);
    EXPECT_EQ(keeper.ribbons[3], 0u);
    EXPECT_EQ(keeper.ribbons[7], 0x77777777u);
    // The clock is the level's, not the snapshot's.
    EXPECT_FLOAT_EQ(keeper.mission_time, 3.0f);
  }
}

TEST_F(ScoreKeeperSnapshotTest, ASharePastWhatThisBuildReadsIsRefusedAndChangesNothing) {
  CScoreKeeper& keeper = CScoreKeeper::Get();
  keeper.winning_faction = kScoreKeeperSnapshotAllies;
  keeper.ribbons[1] = 0xABCDu;
  CBitBuffer written(64);
  WriteShare(written);
  struct Case {
    const char* what;
    uint32_t size_bits;  // the share cut to this many bits
    uint32_t patch_at;   // a count patched at this bit (0: none)
  };
  const Case cases[] = {
      {"empty", 0, 0},
      {"cut inside the ribbons", 100, 0},
      {"cut before the actions", kShareBits - 32, 0},
      {"one score target", kShareBits, kShareBits - 64},
      {"one score action", kShareBits, kShareBits - 32},
  };
  for (const Case& c : cases) {
    CBitBuffer buffer(64);
    ASSERT_TRUE(written.SetPosition(0));
    for (uint32_t bit = 0; bit < c.size_bits; ++bit) buffer.WriteBool(written.ReadBool());
    if (c.patch_at != 0) {
      ASSERT_TRUE(buffer.SetPosition(c.patch_at));
      buffer.WriteBits(1, 32);
    }
    CBitBuffer cut((c.size_bits + 7) / 8);
    ASSERT_TRUE(buffer.SetPosition(0));
    for (uint32_t bit = 0; bit < c.size_bits; ++bit) cut.WriteBool(buffer.ReadBool());
    ASSERT_TRUE(cut.SetPosition(0));
    keeper.Reset();
    keeper.winning_faction = 0x1234u;
    EXPECT_FALSE(keeper.Serialize(cut, 1)) << c.what;
    EXPECT_EQ(keeper.winning_faction, 0x1234u) << c.what;
    EXPECT_EQ(keeper.ribbons[1], 0u) << c.what;
  }
}

}  // namespace
