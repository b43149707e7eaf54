// The AI soldier's own state: its initialisation, the stagger and buddy-team
// tables, its saved values and checksum, its reaction to near shots.
#include "ai/ai_soldier.h"

#include <gtest/gtest.h>

#include <cfloat>

#include "ai/actor_handle.h"
#include "ai/ai_team.h"
#include "ai/ai_test_support.h"
#include "ai/ai_tuning.h"
#include "ai/near_shot_notice.h"
#include "core/serial/bit_buffer.h"
#include "core/text/crc_string.h"

namespace {

using AISoldierTest = AITest;

TEST_F(AISoldierTest, InitialisationSetsTheFlagWordsTimersFireZoneAndFourTurnTickets) {
  CAISoldier& soldier = NewSoldier();
  soldier.flag_a = 0;
  soldier.flag_b = 0;
  // The base initialisation takes the threat list's scan ticket first.
  const uint32_t ticket = Table().NextTicket() + 1;
  soldier.InitSoldier(1, 3);
  EXPECT_EQ(soldier.flag_a, 0x80028000u);
  EXPECT_EQ(soldier.flag_b, 0x00000113u);
  EXPECT_EQ(soldier.side, 1);
  EXPECT_EQ(soldier.fire_team_slot, 3);
  const CAITuning& tuning = CAITuning::Get();
  EXPECT_EQ(soldier.reload_timer, tuning.Float(kAITuningTacticalReloadTime));
  EXPECT_EQ(soldier.laziness_timer, tuning.Float(kAITuningXpLazyTime));
  EXPECT_EQ(soldier.panic_threshold, tuning.Float(kAITuningVoStressPanicLevel));
  EXPECT_EQ(soldier.idle_timer, 0.25f + tuning.Float(kAITuningBoredTime));
  EXPECT_EQ(soldier.reaction_timer, 1000.0f);
  EXPECT_EQ(soldier.last_lookup.x, FLT_MAX);
  EXPECT_EQ(soldier.health_cause, 7u);
  EXPECT_EQ(soldier.posture_override, -1);
  EXPECT_EQ(soldier.self_preservation, 5);
  ASSERT_NE(soldier.fire_zone, nullptr);
  EXPECT_EQ(soldier.fire_zone->word, 1u);
  EXPECT_EQ(soldier.fire_zone->spread, 0.7f);
  for (int list = 1; list <= 4; ++list) {
    EXPECT_EQ(soldier.turn_tickets[list - 1], ticket + static_cast<uint32_t>(list) - 1);
    EXPECT_EQ(Table().Turns(list).tickets.Head()->value, soldier.turn_tickets[list - 1]);
  }

  // Bits the initialisation keeps stay; the others go.
  soldier.flag_a = 0xFFFFFFFFu;
  soldier.flag_b = 0xFFFFFFFFu;
  soldier.InitSoldier(1, 3);
  EXPECT_EQ(soldier.flag_a, 0x87828400u);
  EXPECT_EQ(soldier.flag_b, 0xFFFFF953u);
}

TEST_F(AISoldierTest, StaggerDelaysAndBuddyTeamIndicesFollowTheSlotTables) {
  struct Case {
    int32_t slot;
    float stagger;
    int order_index;
  };
  const Case cases[] = {{0, 0.0f, -1}, {1, 0.75f, 3}, {2, 0.5f, 2},
                        {3, 0.25f, 1}, {4, 0.0f, 0},  {5, 0.0f, 4}};
  CAISoldier& soldier = NewSoldier();
  for (const Case& c : cases) {
    soldier.fire_team_slot = c.slot;
    EXPECT_EQ(soldier.GetStaggerDelay(), c.stagger) << c.slot;
    EXPECT_EQ(CAISoldier::SlotOrderIndex(c.slot), c.order_index) << c.slot;
  }
  // Flag bit 7 (of the soldier without a team) drops the stagger.
  soldier.fire_team_slot = 1;
  soldier.flag_a |= 0x80;
  EXPECT_EQ(soldier.GetStaggerDelay(), 0.0f);
}

TEST_F(AISoldierTest, ATeamOfThreeSendsSlotFourToTheFirstBuddyTeamAndATeamOfTwoAllToTheSecond) {
  const uint32_t alpha = CrcStringConst("Alpha");
  CAITeam* team =
      CAIManager::Get().CreateTeam(0, alpha, CrcString(alpha, "_BT0"), CrcString(alpha, "_BT1"), nullptr);
  ASSERT_NE(team, nullptr);
  CAISoldier* members[3];
  const int32_t slots[3] = {4, 3, 5};
  for (int i = 0; i < 3; ++i) {
    members[i] = &NewSoldier();
    members[i]->fire_team_slot = slots[i];
    team->AddMember(members[i], false);
  }
  EXPECT_EQ(members[0]->GetBuddyTeamIndex(), 0);
  EXPECT_EQ(members[0]->GetBuddyTeam(), team->buddy_teams[0]);
  EXPECT_EQ(members[1]->GetBuddyTeamIndex(), 1);
  EXPECT_EQ(members[2]->GetBuddyTeamIndex(), 1);
  // The team's flag bit 7 (set by its initialisation) drops the stagger.
  EXPECT_EQ(members[1]->GetStaggerDelay(), 0.0f);

  team->RemoveMember(members[2]->GetUnit());
  EXPECT_EQ(members[0]->GetBuddyTeamIndex(), 1);
  EXPECT_EQ(members[1]->GetBuddyTeamIndex(), 1);
  members[0]->fire_team_slot = 0;
  EXPECT_EQ(members[0]->GetBuddyTeamIndex(), -1);
  EXPECT_EQ(members[0]->GetBuddyTeam(), nullptr);
  members[1]->SetHealthState(4, nullptr, 0, 0);
  EXPECT_EQ(members[1]->GetBuddyTeamIndex(), -1);
}

TEST_F(AISoldierTest, OrdersReactionsAndTheShotDecayTime) {
  CAISoldier& soldier = NewSoldier();
  soldier.AdjustReactionCounter(false);
  EXPECT_EQ(soldier.reaction_counter, 0);
  soldier.AdjustReactionCounter(true);
  soldier.AdjustReactionCounter(true);
  soldier.AdjustReactionCounter(false);
  EXPECT_EQ(soldier.reaction_counter, 1);
  EXPECT_TRUE(soldier.CanTakeOrder());
  soldier.SetHealthState(2, nullptr, 0, 0);
  EXPECT_FALSE(soldier.CanTakeOrder());
  soldier.fire_team_slot = 5;
  EXPECT_FALSE(soldier.CanTakeOrder());  // slot 5 without a team
  EXPECT_TRUE(soldier.IsTeamLeader());   // no team: its own leader
  const float decay = CAITuning::Get().Float(kAITuningPointFireShotDecayTime);
  const float time = soldier.RandomShotDecayTime();
  EXPECT_GE(time, decay * 0.5f);
  EXPECT_LE(time, decay * 1.5f);
}

TEST_F(AISoldierTest, ANearShotFromAHostileRaisesStressAndMarksTheSoldier) {
  CAISoldier& soldier = NewSoldier();
  soldier.InitSoldier(0, 4);
  // A shot of no one's is counted and nothing more.
  soldier.OnBulletNear(NearShotNotice{Vector3{0, 0, 0}, nullptr, &soldier, 1.0f, 1.0f});
  EXPECT_EQ(soldier.stress, 0.0f);
  EXPECT_EQ(soldier.flag_a & kSoldierBulletNear, 0u);
  CAISoldier& enemy = NewSoldier();
  enemy.Init(1);
  ASSERT_TRUE(soldier.IsHostileTo(&enemy));
  soldier.OnBulletNear(NearShotNotice{Vector3{0, 0, 0}, &enemy, &soldier, 2.0f, 1.0f});
  EXPECT_EQ(soldier.stress, 2.0f * CAITuning::Get().Float(kAITuningVoStressBulletDetected));
  EXPECT_NE(soldier.flag_a & kSoldierBulletNear, 0u);
  soldier.OnBulletNear(NearShotNotice{Vector3{0, 0, 0}, &enemy, &soldier, 1000.0f, 1.0f});
  EXPECT_EQ(soldier.stress, 100.0f);
  EXPECT_EQ(soldier.near_shots, 3u);
}

TEST_F(AISoldierTest, TheSoldiersValuesFireZoneAndActionWordsReadBackWithTheSameChecksum) {
  CAISoldier& written = NewSoldier();
  written.InitSoldier(1, 2);
  written.action_words[3] = 0xABCD;
  written.fire_zone->words[1] = 77;
  written.order_word = 3;
  written.stress = 12.5f;
  written.stack_index = -2;
  written.has_stance_value = true;
  written.stance_value = 0.5f;
  // A soldier firing round a corner at a unit he engages, from cover.
  written.state_word =
      CAISoldier::kStateFireMark | CAISoldier::kStateEngaged | CAISoldier::kStateStandsAtCorner |
      CAISoldier::kStateCoverPosture;
  // The claim names a live object by its id (one no object holds writes as
  // no claim: it would name another object once read).
  const CAISoldier& claimed = NewSoldier();
  const uint32_t claimed_id = CSerializable::GetId(&claimed);
  written.claim_id = claimed_id;
  CBitBuffer buffer(4096);
  ASSERT_TRUE(written.SerializeActor(buffer, 4));
  const uint32_t size = buffer.GetPosition();

  CAISoldier& read = NewSoldier();
  ASSERT_TRUE(buffer.SetPosition(0));
  ASSERT_TRUE(read.SerializeActor(buffer, 5));
  EXPECT_EQ(buffer.GetPosition(), size);
  EXPECT_EQ(read.action_words[3], 0xABCDu);
  ASSERT_NE(read.fire_zone, nullptr);
  EXPECT_EQ(read.fire_zone->words[1], 77u);
  EXPECT_EQ(read.stack_index, -2);
  EXPECT_EQ(read.turn_tickets[2], written.turn_tickets[2]);
  EXPECT_TRUE(read.has_stance_value);
  EXPECT_FLOAT_EQ(read.stance_value, 0.5f);
  EXPECT_EQ(read.claim_id, claimed_id);
  EXPECT_EQ(read.state_word, written.state_word);
  // The viewer travels in the reference passes.
  written.sight.viewer = nullptr;
  EXPECT_EQ(read.GetSyncChecksum(), written.GetSyncChecksum());
  // The fire marks count in the checksum: a soldier who lost them differs.
  read.state_word &= ~(CAISoldier::kStateFireMark | CAISoldier::kStateEngaged);
  EXPECT_NE(read.GetSyncChecksum(), written.GetSyncChecksum());
  read.state_word = written.state_word;

  // Cut short: refused.
  CAISoldier& cut = NewSoldier();
  CBitBuffer shorter(buffer.Data(), size / 2 / 8, false);
  EXPECT_FALSE(cut.SerializeActor(shorter, 5));
  EXPECT_TRUE(TakeAILoadFault());

  // A claim on an id that no live object holds is saved as no claim.
  written.claim_id = CSerializable::HighestId() + 5;
  CBitBuffer stale(4096);
  ASSERT_TRUE(written.SerializeActor(stale, 4));
  CAISoldier& unclaimed = NewSoldier();
  unclaimed.claim_id = 9;
  ASSERT_TRUE(stale.SetPosition(0));
  ASSERT_TRUE(unclaimed.SerializeActor(stale, 5));
  EXPECT_EQ(unclaimed.claim_id, 0u);
}

// The aimers list closes the soldier's values: its count is bounded by the
// core registry's size and by the bits left, else the record is refused.
TEST_F(AISoldierTest, ASavedAimersCountBeyondTheRegistryOrTheStreamIsRefused) {
  CAISoldier& written = NewSoldier();
  written.InitSoldier(1, 2);
  CBitBuffer buffer(4096);
  ASSERT_TRUE(written.SerializeActor(buffer, 4));
  const uint32_t size = buffer.GetPosition();
  ASSERT_GE(size, 16u);
  // Read back as written: no aimers.
  CAISoldier& read = NewSoldier();
  ASSERT_TRUE(buffer.SetPosition(0));
  ASSERT_TRUE(read.SerializeActor(buffer, 5));
  EXPECT_EQ(read.Aimers().Count(), 0);
  EXPECT_FALSE(TakeAILoadFault());
  struct Case {
    uint32_t count;
    uint32_t ids;  // ids that follow the count
  };
  for (const Case& c : {Case{257, 257}, Case{0xFFFF, 4}, Case{3, 2}}) {
    CBitBuffer bad(4096 + 32 * 260 / 8);
    ASSERT_TRUE(buffer.SetPosition(0));
    for (uint32_t bit = 0; bit + 16 < size; ++bit) bad.WriteBits(buffer.ReadBits(1), 1);
    bad.WriteBits(c.count, 16);
    for (uint32_t i = 0; i < c.ids; ++i) bad.WriteBits(i + 1, 32);
    const uint32_t end = bad.GetPosition();
    CBitBuffer cut(bad.Data(), (end + 7) / 8, false);
    CAISoldier& refused = NewSoldier();
    EXPECT_FALSE(refused.SerializeActor(cut, 5)) << c.count;
    EXPECT_TRUE(TakeAILoadFault()) << c.count;
  }
}

}  // namespace
