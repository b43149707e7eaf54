// The score keeper's snapshot share: the first value pass's bit layout, the
// targets, actions and their references read back as written (player keys
// included), the statistics, achieved objectives and clock carried, the id
// counter set past every loaded id, and a share that runs short, holds an
// unknown kind, a count the stream cannot hold or a clock that is no time
// refused with nothing changed.
#include <gtest/gtest.h>

#include "core/serial/bit_buffer.h"
#include "core/text/crc_string.h"
#include "score_test_support.h"

namespace {

constexpr uint32_t kShareHeadBits = 1 + 1 + 32 + 8 * 32;
constexpr uint32_t kShareTailBits = 8 * 26 * 32 + 10 * 8 + 32 + 32 + 32 + 1;

class ScoreKeeperSnapshotTest : public ScoreKeeperTestBase {
 protected:
  static void WriteShare(CBitBuffer& buffer) {
    for (int pass : {0, 2, 4}) ASSERT_TRUE(CScoreKeeper::Get().Serialize(buffer, pass));
  }
  static bool ReadShare(CBitBuffer& buffer) {
    for (int pass : {1, 3, 5})
      if (!CScoreKeeper::Get().Serialize(buffer, pass)) return false;
    return true;
  }
};

TEST_F(ScoreKeeperSnapshotTest, TheFirstPassWritesItsFieldsInOrder) {
  CScoreKeeper& keeper = CScoreKeeper::Get();
  keeper.match_flag = 1;
  keeper.winning_faction = kScoreAllies;
  keeper.ribbons[7] = 0x77777777u;
  keeper.AddFactionRow(kScoreAllies);
  keeper.AddStat(kStatKilledEnemy, 5, kScoreAllies);
  keeper.mission_time = 12.5f;
  CBitBuffer buffer(4096);
  ASSERT_TRUE(keeper.Serialize(buffer, 0));
  EXPECT_EQ(buffer.GetPosition(), kShareHeadBits + 32 + 32 + kShareTailBits);
  ASSERT_TRUE(buffer.SetPosition(0));
  EXPECT_TRUE(buffer.ReadBool());
  EXPECT_FALSE(buffer.ReadBool());
  EXPECT_EQ(buffer.ReadBits(32), kScoreAllies);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(buffer.ReadBits(32), 0u);
  EXPECT_EQ(buffer.ReadBits(32), 0x77777777u);
  EXPECT_EQ(buffer.ReadBits(32), 0u);  // targets
  EXPECT_EQ(buffer.ReadBits(32), 0u);  // actions
  EXPECT_EQ(buffer.ReadBits(32), 0u);  // record 0, statistic 0
  EXPECT_EQ(buffer.ReadBits(32), 0u);
  EXPECT_EQ(buffer.ReadBits(32), 5u);  // record 0, statistic 2
}

TEST_F(ScoreKeeperSnapshotTest, TargetsActionsAndTheMissionReadBackAsWritten) {
  CScoreKeeper& keeper = CScoreKeeper::Get();
  Player(3, kScoreAllies);
  keeper.AddFactionRow(kScoreAllies);
  keeper.AddFactionRow(kScoreAxis);
  keeper.AddObjective(CrcStringConst("gate"), 100, kScoreAllies);
  CCore* mine = Unit(kScoreAllies, 3);
  CCore* enemy = Unit(kScoreAxis, 8);
  Hit(mine, enemy, 10.0f, kWeaponGrenade);
  Hit(enemy, mine, 11.0f, kWeaponBullet, false);
  keeper.RecordReinforcement(mine);
  keeper.AddToUnitPlayerWord(mine, 6, 4);
  keeper.AddStat(kStatKilledEnemy, 1, kScoreAllies);
  keeper.SetObjectiveFlag(CrcStringConst("gate"));
  keeper.AddToGameCounter(0, 2);
  keeper.mission_time = 33.0f;
  SetClock(40.0f);
  keeper.SetMissionResult(kScoreAllies);
  const CScoreTarget* written_player = keeper.GetUnitPlayerTarget(mine);
  const int32_t player_id = written_player->id;
  CBitBuffer buffer(8192);
  WriteShare(buffer);
  const uint32_t written_bits = buffer.GetPosition();

  // The level loads again (records and objectives from the level), then the
  // share is read.
  keeper.Reset();
  keeper.StartLevel();
  keeper.AddFactionRow(kScoreAllies);
  keeper.AddFactionRow(kScoreAxis);
  keeper.AddObjective(CrcStringConst("gate"), 100, kScoreAllies);
  ASSERT_TRUE(buffer.SetPosition(0));
  ASSERT_TRUE(ReadShare(buffer));
  EXPECT_EQ(buffer.GetPosition(), written_bits);
  ASSERT_EQ(keeper.Targets().size(), 2u);
  ASSERT_EQ(keeper.Actions().size(), 3u);
  // The player's key came with it: the player's next event finds the target.
  EXPECT_EQ(keeper.GetUnitPlayerTarget(mine)->id, player_id);
  EXPECT_EQ(keeper.CountKills(keeper.GetUnitPlayerTarget(mine)), 1);
  EXPECT_EQ(keeper.CountDeaths(keeper.GetUnitPlayerTarget(mine)), 1);
  EXPECT_EQ(static_cast<const CPlayerScoreTarget*>(keeper.GetUnitPlayerTarget(mine))->words[6], 4);
  const CScoreAction& kill = *keeper.Actions()[0];
  EXPECT_EQ(kill.kind, kScoreKill);
  EXPECT_FLOAT_EQ(kill.time, 10.0f);
  EXPECT_EQ(kill.GetWeaponKind(), kWeaponGrenade);
  EXPECT_EQ(kill.acting, keeper.GetUnitPlayerTarget(mine));
  EXPECT_EQ(keeper.Actions()[2]->kind, kScoreReinforcement);
  // A new target never takes a loaded id.
  EXPECT_GT(keeper.NextTargetId(), keeper.Targets()[1]->id);
  EXPECT_EQ(keeper.GetStat(kStatKilledEnemy, kScoreAllies), 1);
  EXPECT_EQ(keeper.FindObjective(CrcStringConst("gate"))->achieved, 1);
  EXPECT_FLOAT_EQ(keeper.mission_time, 33.0f);
  EXPECT_FLOAT_EQ(keeper.mission_end_time, 40.0f);
  EXPECT_EQ(keeper.GetGameCounter(0), 2);
  EXPECT_EQ(keeper.GetGameCounter(1), 33);
  EXPECT_EQ(keeper.winning_faction, kScoreAllies);
  EXPECT_EQ(keeper.mission_ended, 1);
  keeper.UpdateTotals();
  EXPECT_EQ(keeper.FactionTotal(kScoreAllies), 100);
}

TEST_F(ScoreKeeperSnapshotTest, ABadShareIsRefusedAndChangesNothing) {
  CScoreKeeper& keeper = CScoreKeeper::Get();
  keeper.winning_faction = kScoreAllies;
  CCore* mine = Unit(kScoreAllies, 3);
  Hit(mine, Unit(kScoreAxis, -1), 1.0f);
  CBitBuffer written(8192);
  WriteShare(written);
  const uint32_t total = written.GetPosition();
  const uint32_t target_count_at = kShareHeadBits;
  const uint32_t target_kind_at = kShareHeadBits + 32;
  const uint32_t action_count_at = target_kind_at + 32 + CPlayerScoreTarget::kValueBits;
  const uint32_t action_kind_at = action_count_at + 32;
  // The first pass ends on the mission clock, the end time, the move-order
  // counter and the ended flag.
  CBitBuffer first_pass(8192);
  ASSERT_TRUE(keeper.Serialize(first_pass, 0));
  const uint32_t mission_time_at = first_pass.GetPosition() - (32 + 32 + 32 + 1);
  const uint32_t end_time_at = mission_time_at + 32;
  struct Case {
    const char* what;
    uint32_t size_bits;  // the share cut to this many bits
    uint32_t patch_at;   // a word patched at this bit (0: none)
    uint32_t patch;
  };
  const Case cases[] = {
      {"empty", 0, 0, 0},
      {"cut inside the ribbons", 100, 0, 0},
      {"cut inside the target", target_kind_at + 100, 0, 0},
      {"cut before the statistics", action_kind_at + 32 + CKillScoreAction::kValueBits, 0, 0},
      {"more targets than bits", total, target_count_at, 0x10000000u},
      {"an unknown target kind", total, target_kind_at, 7},
      {"an unknown action kind", total, action_kind_at, 3},
      {"more actions than bits", total, action_count_at, 0x7FFFFFFFu},
      {"a mission clock that is no number", total, mission_time_at, 0x7FC00000u},
      {"a mission clock below zero", total, mission_time_at, 0xBF800000u},
      {"a mission clock past the counter's range", total, mission_time_at, 0x4F400000u},
      {"an infinite end time", total, end_time_at, 0x7F800000u},
  };
  for (const Case& c : cases) {
    CBitBuffer cut((c.size_bits + 7) / 8 + 4);
    ASSERT_TRUE(written.SetPosition(0));
    for (uint32_t bit = 0; bit < c.size_bits; ++bit) cut.WriteBool(written.ReadBool());
    if (c.patch_at != 0) {
      ASSERT_TRUE(cut.SetPosition(c.patch_at));
      cut.WriteBits(c.patch, 32);
    }
    CBitBuffer exact((c.size_bits + 7) / 8);
    ASSERT_TRUE(cut.SetPosition(0));
    for (uint32_t bit = 0; bit < c.size_bits; ++bit) exact.WriteBool(cut.ReadBool());
    ASSERT_TRUE(exact.SetPosition(0));
    keeper.Reset();
    keeper.winning_faction = 0x1234u;
    keeper.mission_time = 7.0f;
    keeper.objectives[0].achieved = 5;
    EXPECT_FALSE(keeper.Serialize(exact, 1)) << c.what;
    EXPECT_EQ(keeper.winning_faction, 0x1234u) << c.what;
    EXPECT_EQ(keeper.mission_time, 7.0f) << c.what;
    EXPECT_EQ(keeper.objectives[0].achieved, 5) << c.what;
    EXPECT_TRUE(keeper.Targets().empty()) << c.what;
    EXPECT_TRUE(keeper.Actions().empty()) << c.what;
  }
}

}  // namespace
