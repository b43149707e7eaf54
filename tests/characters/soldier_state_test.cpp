// The soldier's own state on a small skeleton: the settle timer's windows,
// the wound stages' durations, the health-state requests, the weapon it is
// given and its saved record (a weapon index outside the records fails the
// load).
#include <gtest/gtest.h>

#include <limits>

#include "anim_test_sets.h"
#include "characters/soldier.h"
#include "core/serial/bit_buffer.h"
#include "core/serial/serializable.h"
#include "core/text/crc_string.h"
#include "rules/side_relations.h"
#include "world/weapon.h"
#include "world/weapon_record.h"
#include "world/world_services.h"

namespace {

class SoldierStateTest : public AnimStoreFixture {
 protected:
  void SetUp() override {
    AnimStoreFixture::SetUp();
    AddSet(MakeTestSet("soldier"));
    soldier = NewSoldier();
    CombatTuning& rules = CSideRelations::Get().rules;
    kept_rules_ = rules;
    rules.wound_duration_moderate_base = 120.0f;
    rules.wound_duration_moderate_rand = 60.0f;
    rules.wound_duration_serious_base = 60.0f;
    rules.wound_duration_serious_rand = 60.0f;
    rules.wound_duration_severe_base = 60.0f;
    rules.wound_duration_severe_rand = 40.0f;
    rules.wound_duration_unconscious_base = 30.0f;
    rules.wound_duration_unconscious_rand = 30.0f;
  }
  void TearDown() override {
    CSideRelations::Get().rules = kept_rules_;
    soldier->Release();
    TakeSoldierLoadFault();
    AnimStoreFixture::TearDown();
  }
  static CSoldier* NewSoldier() {
    CSerializableIdsOff ids_off;
    auto* s = new CSoldier;
    s->InitSkeleton(0, 0);
    return s;
  }

  CSoldier* soldier = nullptr;
  CombatTuning kept_rules_{};
};

TEST_F(SoldierStateTest, TheSettleTimerCountsStillWindowsOfHalfASecond) {
  // Limp: the timer starts at 0; sixteen still frames of 33 ms close the
  // first window at 0.528 s.
  soldier->OnRagdollStarted();
  for (int i = 0; i < 15; ++i) soldier->UpdateSettleTimer(0.033f);
  EXPECT_FLOAT_EQ(soldier->SettleTimer(), 0.0f);
  soldier->UpdateSettleTimer(0.033f);
  EXPECT_NEAR(soldier->SettleTimer(), 0.528f, 1e-5f);
  for (int i = 0; i < 16; ++i) soldier->UpdateSettleTimer(0.033f);
  EXPECT_NEAR(soldier->SettleTimer(), 1.056f, 1e-5f);

  // A fresh soldier's timer of -1 grows by each window whatever moves.
  CSoldier* fresh = NewSoldier();
  EXPECT_FLOAT_EQ(fresh->SettleTimer(), -1.0f);
  for (int i = 0; i < 32; ++i) fresh->UpdateSettleTimer(0.033f);
  EXPECT_NEAR(fresh->SettleTimer(), 0.056f, 1e-5f);
  fresh->Release();
}

TEST_F(SoldierStateTest, AWoundStageLastsItsRulesBasePlusADrawTimesItsRange) {
  struct Case {
    int32_t stage;
    uint32_t draw;
    float seconds;
  };
  const Case cases[] = {
      {1, 0u, 120.0f},          {1, 0x80000000u, 150.0f}, {2, 0x40000000u, 75.0f}, {3, 0x80000000u, 80.0f},
      {4, 0u, 30.0f},           {4, 0xC0000000u, 52.5f},  // the unconscious stage
      {0, 0u, 1.0f},            {0, 0x80000000u, 1.5f},   // any other stage: 1 + r
      {5, 0x40000000u, 1.25f},  {-1, 0u, 1.0f},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(CSoldier::WoundStageDuration(c.stage, c.draw), c.seconds) << c.stage << " " << c.draw;
  }
}

TEST_F(SoldierStateTest, HealthStatesFollowTheirRulesAndAnUnknownStateIsRefused) {
  // No ragdoll on this skeleton: the fall is logged and the body stays
  // animated, but the wounded behaviour starts.
  soldier->SetHealthState(kHealthDown);
  EXPECT_EQ(soldier->HealthState(), kHealthDown);
  EXPECT_EQ(soldier->WoundedPhase(), CSoldier::kPhaseComingToRest);
  soldier->UpdateWoundStage(0.5f);
  EXPECT_EQ(soldier->WoundStage(), 1);
  const float timer = soldier->WoundTimer();
  EXPECT_GE(timer, 119.5f);
  // A repeated request changes nothing; state 3 holds the wound clock.
  soldier->SetHealthState(kHealthDown);
  EXPECT_EQ(soldier->WoundedPhase(), CSoldier::kPhaseComingToRest);
  soldier->SetHealthState(3);
  soldier->UpdateWoundStage(5.0f);
  EXPECT_FLOAT_EQ(soldier->WoundTimer(), timer);
  // Being aided freezes the clock as well.
  soldier->SetHealthState(kHealthDown);
  soldier->SetBeingAided(true);
  soldier->UpdateWoundStage(5.0f);
  EXPECT_FLOAT_EQ(soldier->WoundTimer(), timer);
  EXPECT_EQ(soldier->WoundedPhase(), CSoldier::kPhaseTreated);
  soldier->SetBeingAided(false);
  // Out of range: refused.
  for (int32_t bad : {-1, 5, 99}) {
    soldier->SetHealthState(bad);
    EXPECT_EQ(soldier->HealthState(), kHealthDown) << bad;
  }
  EXPECT_TRUE(Logged("health state 99 refused"));
  // Revived: pose 2, standing state, the stages cleared.
  soldier->SetHealthState(kHealthStanding);
  EXPECT_EQ(soldier->HealthState(), kHealthStanding);
  EXPECT_EQ(soldier->Pose(), 2);
  EXPECT_EQ(soldier->WoundStage(), 0);
}

TEST_F(SoldierStateTest, TheDeathWatchRaisesTheTriggerOfItsFixedName) {
  EXPECT_EQ(CrcStringConst("DEATHHACK"), 0x1E0D5B04u);
  // Without an AI soldier the watch does not run and the time stays 0.
  soldier->WatchDeathInVehicle(2.0f);
  EXPECT_FLOAT_EQ(soldier->InVehicleTime(), 0.0f);
}

TEST_F(SoldierStateTest, TheWeaponAndTheWoundsReadBackAndABadWeaponIndexFailsTheLoad) {
  const int32_t m4 = FindWeaponIdByName(CrcStringConst("M4"));
  ASSERT_GT(m4, 0);
  const int32_t words[7] = {static_cast<int32_t>(CrcStringConst("M4")), 90, 0, 0, 2, 0, 1};
  soldier->EquipFromSpawnRecord(words);
  ASSERT_NE(soldier->Weapon(), nullptr);
  EXPECT_EQ(soldier->Weapon()->weaponId, m4);
  soldier->Weapon()->magazineCount = 7;
  soldier->SetHealthState(3);
  // Down, the soldier cannot fire.
  EXPECT_FALSE(soldier->IsFireReady());
  EXPECT_FALSE(soldier->FireAt(Vector3{0.0f, 0.0f, 0.0f}, nullptr));
  soldier->UpdateWoundStage(0.25f);
  soldier->SetDetected(true);

  CBitBuffer buffer(16384);
  soldier->Serialize(buffer, 2);
  soldier->Serialize(buffer, 4);
  const uint32_t bits = buffer.GetPosition();
  CSoldier* copy = NewSoldier();
  ASSERT_TRUE(buffer.SetPosition(0));
  copy->Serialize(buffer, 3);
  copy->Serialize(buffer, 5);
  EXPECT_EQ(buffer.GetPosition(), bits);
  EXPECT_FALSE(TakeSoldierLoadFault());
  // Detected, and not yet taken by a trigger: still detected after the load.
  EXPECT_TRUE(copy->IsDetected());
  ASSERT_NE(copy->Weapon(), nullptr);
  EXPECT_EQ(copy->Weapon()->weaponId, m4);
  EXPECT_EQ(copy->WoundedPhase(), soldier->WoundedPhase());
  EXPECT_FLOAT_EQ(copy->PhaseTime(), soldier->PhaseTime());
  EXPECT_FLOAT_EQ(copy->WoundTimer(), soldier->WoundTimer());
  copy->Release();

  // Weapon index 0 leaves the soldier unarmed; 99 fails the load, naming it.
  struct Case {
    uint32_t index;
    bool fault;
  };
  for (const Case c : {Case{0u, false}, Case{99u, true}, Case{37u, true}, Case{0xFFFFFFFFu, true}}) {
    CBitBuffer bad(64);
    bad.WriteBits(c.index, 32);
    ASSERT_TRUE(bad.SetPosition(0));
    CSoldier* reader = NewSoldier();
    reader->Serialize(bad, 3);
    EXPECT_EQ(TakeSoldierLoadFault(), c.fault) << c.index;
    EXPECT_EQ(reader->Weapon(), nullptr);
    reader->Release();
  }
  EXPECT_TRUE(Logged("weapon index 99 is not a weapon record"));
}

// A launcher given to a soldier comes loaded; one made again by a saved
// state's read takes its round from the state, so the read makes none (one it
// made would be left behind when the read fails or is read again).
TEST_F(SoldierStateTest, ALauncherMadeByAReadMakesNoRound) {
  const int32_t cannon = FindWeaponIdByName(CrcStringConst("BRADLEY_CANNON"));
  ASSERT_GT(cannon, 0);
  CProjectileManager& projectiles = CProjectileManager::Get();
  projectiles.Reset();
  ASSERT_TRUE(soldier->GiveWeaponById(cannon));
  EXPECT_EQ(projectiles.live.size(), 1u);
  projectiles.Reset();
  for (int reads : {1, 2}) {
    CBitBuffer saved(64);
    saved.WriteBits(static_cast<uint32_t>(cannon), 32);
    CSoldier* reader = NewSoldier();
    for (int i = 0; i < reads; ++i) {
      ASSERT_TRUE(saved.SetPosition(0));
      reader->Serialize(saved, 3);
    }
    EXPECT_FALSE(TakeSoldierLoadFault());
    ASSERT_NE(reader->Weapon(), nullptr);
    EXPECT_EQ(reader->Weapon()->weaponId, cannon);
    EXPECT_TRUE(projectiles.live.empty()) << reads;
    reader->Release();
  }
  projectiles.Reset();
}

// The pose the bone arrays hold and the root's matrix read back bit for
// bit, so a command blending in after a load starts from the pose the saved
// soldier had; a bone saved with a value that is not finite reads as its
// rest pose.
TEST_F(SoldierStateTest, TheLastPoseAndTheRootReadBackExactly) {
  const int32_t bones = soldier->BoneCount();
  ASSERT_GE(bones, 3);
  for (int32_t i = 0; i < bones; ++i) {
    const float v = 0.1f + 0.013f * static_cast<float>(i);
    soldier->BonePositions()[i] = Vector3{v, 1.0f / 3.0f + v, -v};
    soldier->BoneRotations()[i] = Quaternion{0.1f * v, 0.2f, -0.3f * v, 0.9f};
  }
  // A bone whose saved values are not finite.
  soldier->BoneRotations()[2].x = std::numeric_limits<float>::quiet_NaN();
  // The heading turns after the root was placed: the root's matrix is not
  // the one the heading alone would give.
  soldier->SetHeading(0.7f);
  soldier->Local().m[12] = 1.25f;

  CBitBuffer buffer(65536);
  soldier->Serialize(buffer, 2);
  soldier->Serialize(buffer, 4);
  const uint32_t bits = buffer.GetPosition();
  CSoldier* copy = NewSoldier();
  ASSERT_TRUE(buffer.SetPosition(0));
  log_.clear();
  copy->Serialize(buffer, 3);
  copy->Serialize(buffer, 5);
  EXPECT_EQ(buffer.GetPosition(), bits);
  EXPECT_TRUE(Logged("was cut short or out of range"));
  const AnimSet* set = copy->GetAnimSet();
  for (int32_t i = 0; i < bones; ++i) {
    const Vector3& p = copy->BonePositions()[i];
    const Quaternion& q = copy->BoneRotations()[i];
    if (i == 2) {
      EXPECT_EQ(p.x, set->bones[i].rest_position.x);
      EXPECT_EQ(q.x, set->bones[i].rest_rotation.x);
      EXPECT_EQ(q.w, set->bones[i].rest_rotation.w);
      continue;
    }
    EXPECT_EQ(p.x, soldier->BonePositions()[i].x) << i;
    EXPECT_EQ(p.y, soldier->BonePositions()[i].y) << i;
    EXPECT_EQ(p.z, soldier->BonePositions()[i].z) << i;
    EXPECT_EQ(q.x, soldier->BoneRotations()[i].x) << i;
    EXPECT_EQ(q.y, soldier->BoneRotations()[i].y) << i;
    EXPECT_EQ(q.z, soldier->BoneRotations()[i].z) << i;
    EXPECT_EQ(q.w, soldier->BoneRotations()[i].w) << i;
  }
  for (int k = 0; k < 16; ++k) EXPECT_EQ(copy->Local().m[k], soldier->Local().m[k]) << k;
  EXPECT_EQ(copy->world.m[12], 1.25f);

  // A command that blends in takes its blend source from the pose read.
  const ClipHandle idle = copy->FindClip(CrcStringConst("swing"));
  ASSERT_FALSE(idle.IsNull());
  copy->ClearAnimationQueue();
  copy->QueueAnimation(anim_kind::kTransition, 0, 2.0f, 0.0f, idle, 0.0f, 1.0f, 1.0f, ClipHandle{});
  copy->AdvanceClipTime(0.01f);
  for (int32_t i = 0; i < bones; ++i) {
    if (i == 2) continue;
    EXPECT_EQ(copy->BlendSourcePositions()[i].y, soldier->BonePositions()[i].y) << i;
    EXPECT_EQ(copy->BlendSourceRotations()[i].z, soldier->BoneRotations()[i].z) << i;
  }
  copy->Release();
}

}  // namespace
