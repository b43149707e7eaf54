// A whole-world snapshot taken while the sampling triggers are between their
// tests (a flanked trigger and a line-of-sight trigger counting down, a
// damage threshold held) reads into a fresh load of "outpost" and runs on
// with the same script checksum, frame for frame, as the unsaved run: the
// countdowns travel with the snapshot.
#include <gtest/gtest.h>

#include <vector>

#include "core/serial/bit_buffer.h"
#include "physics/vehicle.h"
#include "script/down_triggers.h"
#include "script/npc/default_script.h"
#include "script/proximity_triggers.h"
#include "script/script_manager.h"
#include "script/sight_triggers.h"
#include "script/trigger_snapshot_test.h"
#include "world/game_object.h"
#include "world/world_services.h"

namespace {

class CombatTriggersSnapshotTest : public TriggerSnapshotTest {
 protected:
  // The level script waits on each trigger, so the manager evaluates them
  // every step and the snapshot carries them.
  static void WaitOnSamplers() {
    CDefaultScript* script = CDefaultScript::Find();
    ASSERT_NE(script, nullptr);
    const CTrigger triggers[] = {
        CFlankedTrigger::Create(Core("garrison_1")),
        CLDRTrigger::Create(Core("soldier_a"), Core("soldier_b")),
        CLDRTrigger::CreateAny(Core("garrison_2"), CLDRTrigger::kSkipFriendly),
        CProximityTrigger::CreateForCore(Core("soldier_c"), 3.0f, 0),
    };
    for (const CTrigger& trigger : triggers) ASSERT_NE(script->ScheduleCallback(kWaitCallback, trigger, 0.0f), nullptr);
  }
};

TEST_F(CombatTriggersSnapshotTest, ASnapshotMidCountdownRunsOnLikeTheUnsavedRun) {
  StartUp();
  EnterGame("outpost");
  for (int i = 0; i < 5; ++i) Frame(33);
  WaitOnSamplers();
  // Four steps: the line-of-sight countdowns stand at 0.33 - 4 x 0.033,
  // the flanked one at 0.4 - 4 x 0.033.
  for (int i = 0; i < 4; ++i) Frame(33);
  const uint32_t checksum = CScriptManager::Get().ComputeSyncChecksum();
  const std::vector<uint8_t> bytes = SaveSnapshot();
  ASSERT_FALSE(bytes.empty());
  const std::vector<uint32_t> unsaved = Run(30);

  ASSERT_TRUE(LoadIntoFreshOutpost(bytes)) << LogText();
  EXPECT_EQ(CScriptManager::Get().ComputeSyncChecksum(), checksum);
  EXPECT_EQ(Run(30), unsaved);
  Quit();
}

CVehicle* Jeep() {
  CGameObject* found = CWorldRegistry::Get().FindVehicle(CrcStringConst("jeep"));
  return found != nullptr && found->IsType(kTypeCVehicle) ? static_cast<CVehicle*>(found) : nullptr;
}

TEST_F(CombatTriggersSnapshotTest, AVehiclesDamageTalliesAndStateWordTravelWithTheSnapshot) {
  StartUp();
  EnterGame("outpost");
  Frame(33);
  CVehicle* jeep = Jeep();
  ASSERT_NE(jeep, nullptr);
  ASSERT_NE(Core("jeep"), nullptr);
  // 30 points of ordnance and 12 of the script's damage; the trigger on
  // ordnance and script damage together at 40 or more is true.
  jeep->vehicle_flags &= ~CVehicle::kFlagInvulnerable;
  jeep->SetHitPoints(100, 100, 7);
  ASSERT_TRUE(jeep->DamageAt(CGameObject::kDamageOrdnance, 30, {0.0f, 0.0f, 0.0f}, 0, nullptr));
  ASSERT_TRUE(jeep->DamageAt(CGameObject::kDamageScript, 12, {0.0f, 0.0f, 0.0f}, 0, nullptr));
  jeep->state_word = CVehicle::kStateAbandoned;
  // (Triggers made here live on the level's heap: none outlives its level.)
  ASSERT_TRUE(CVehicleDamageTrigger::Create(Core("jeep"), -1, 40, 40).IsTrue());
  const std::vector<uint8_t> bytes = SaveSnapshot();
  ASSERT_FALSE(bytes.empty());

  // A fresh jeep has lost nothing: the same trigger is false there.
  ReturnToShell();
  EnterGame("outpost");
  ASSERT_NE(Jeep(), nullptr);
  EXPECT_FALSE(CVehicleDamageTrigger::Create(Core("jeep"), -1, 40, 40).IsTrue());
  CBitBuffer reading(const_cast<uint8_t*>(bytes.data()), bytes.size(), false);
  ASSERT_TRUE(LoadWorldSnapshot(reading, CClassTable::Get())) << LogText();
  jeep = Jeep();
  ASSERT_NE(jeep, nullptr);
  EXPECT_EQ(jeep->damage_tallies[0], 0);
  EXPECT_EQ(jeep->damage_tallies[1], 30);
  EXPECT_EQ(jeep->damage_tallies[2], 12);
  EXPECT_EQ(jeep->state_word, CVehicle::kStateAbandoned);
  EXPECT_EQ(jeep->destruction_state, 0u);
  EXPECT_TRUE(CVehicleDamageTrigger::Create(Core("jeep"), -1, 40, 40).IsTrue());
  EXPECT_FALSE(CVehicleDamageTrigger::Create(Core("jeep"), -1, 43, 43).IsTrue());
  Quit();
}

TEST_F(CombatTriggersSnapshotTest, ABadOrShortVehicleDamageStateIsRefusedAndChangesNothing) {
  StartUp();
  EnterGame("outpost");
  CVehicle* jeep = Jeep();
  ASSERT_NE(jeep, nullptr);
  jeep->damage_tallies[0] = 5;
  jeep->state_word = CVehicle::kStateAbandoned;
  jeep->Effects().engine_sound = 1;
  struct Case {
    const char* what;
    uint32_t flag, state, destruction;
    int32_t tally;
    bool cut_short;
  };
  const Case cases[] = {
      {"engine-sound flag of 2", 2, 0, 0, 0, false},
      {"unknown state word", 1, 3, 0, 0, false},
      {"destroyed without a destruction state", 1, CVehicle::kStateDestroyed, 0, 0, false},
      {"a destruction state while active", 1, CVehicle::kStateActive, 1, 0, false},
      {"destruction state of 2", 1, CVehicle::kStateDestroyed, 2, 0, false},
      {"negative tally", 1, 0, 0, -1, false},
      {"cut short", 0, 0, 0, 0, true},
  };
  for (const Case& c : cases) {
    CBitBuffer tail(64);
    tail.WriteBits(c.flag, 8);
    tail.WriteBits(c.state, 8);
    tail.WriteBits(c.destruction, 8);
    tail.WriteBits(static_cast<uint32_t>(c.tally), 32);
    tail.WriteBits(7, 32);
    if (!c.cut_short) tail.WriteBits(9, 32);
    CBitBuffer reading(tail.Data(), (tail.GetPosition() + 7) / 8, false);
    TakeVehicleLoadFault();
    EXPECT_FALSE(jeep->ReadDamageState(reading)) << c.what;
    EXPECT_TRUE(TakeVehicleLoadFault()) << c.what;
    EXPECT_EQ(jeep->damage_tallies[0], 5) << c.what;
    EXPECT_EQ(jeep->damage_tallies[1], 0) << c.what;
    EXPECT_EQ(jeep->state_word, CVehicle::kStateAbandoned) << c.what;
    EXPECT_EQ(jeep->Effects().engine_sound, 1) << c.what;
  }
  // A sound tail: a wreck, its tallies read.
  CBitBuffer tail(64);
  tail.WriteBits(0, 8);
  tail.WriteBits(CVehicle::kStateDestroyed, 8);
  tail.WriteBits(1, 8);
  for (uint32_t tally : {3u, 100u, 0u}) tail.WriteBits(tally, 32);
  ASSERT_EQ(tail.GetPosition(), CVehicle::kDamageStateBits);
  CBitBuffer reading(tail.Data(), (tail.GetPosition() + 7) / 8, false);
  EXPECT_TRUE(jeep->ReadDamageState(reading));
  EXPECT_FALSE(TakeVehicleLoadFault());
  EXPECT_EQ(jeep->state_word, CVehicle::kStateDestroyed);
  EXPECT_EQ(jeep->destruction_state, 1u);
  EXPECT_EQ(jeep->damage_tallies[1], 100);
  EXPECT_EQ(jeep->Effects().engine_sound, 0);
  Quit();
}

// The hidden wheels of a vehicle's model, of the four it finds.
int HiddenWheels(const CVehicle& vehicle) {
  int hidden = 0;
  for (int axle = 0; axle < 2; ++axle)
    for (int side = 0; side < 2; ++side)
      if (const VornObject* node = vehicle.WheelNode(axle, side))
        hidden += (node->flags & VornObject::kFlagHidden) != 0 ? 1 : 0;
  return hidden;
}

// A wreck saved in a snapshot comes back as one: a fresh level's jeep shows
// its wheels and has an engine to start; once the snapshot of the destroyed
// jeep is read, its wheels are hidden again, it has no controller and its
// engine has nothing left to play.
TEST_F(CombatTriggersSnapshotTest, AWreckReadFromASnapshotShowsAndKeepsSilentAsAWreck) {
  StartUp();
  EnterGame("outpost");
  Frame(33);
  CVehicle* jeep = Jeep();
  ASSERT_NE(jeep, nullptr);
  ASSERT_GT(jeep->WheelNodeCount(), 0);
  jeep->vehicle_flags &= ~CVehicle::kFlagInvulnerable;
  jeep->SetHitPoints(100, 100, 7);
  ASSERT_TRUE(jeep->DamageAt(CGameObject::kDamageOrdnance, 100, {0.0f, 0.0f, 0.0f}, 0, nullptr));
  Frame(33);
  ASSERT_EQ(jeep->state_word, CVehicle::kStateDestroyed) << LogText();
  ASSERT_EQ(HiddenWheels(*jeep), jeep->WheelNodeCount());
  const std::vector<uint8_t> bytes = SaveSnapshot();
  ASSERT_FALSE(bytes.empty());

  ReturnToShell();
  EnterGame("outpost");
  jeep = Jeep();
  ASSERT_NE(jeep, nullptr);
  EXPECT_EQ(HiddenWheels(*jeep), 0);
  const CVehicleEffects& fresh = jeep->Effects();
  const bool fresh_has_engine = fresh.start_cue != 0 || fresh.loop_cue != 0;
  CBitBuffer reading(const_cast<uint8_t*>(bytes.data()), bytes.size(), false);
  ASSERT_TRUE(LoadWorldSnapshot(reading, CClassTable::Get())) << LogText();
  jeep = Jeep();
  ASSERT_NE(jeep, nullptr);
  EXPECT_EQ(jeep->state_word, CVehicle::kStateDestroyed);
  EXPECT_EQ(HiddenWheels(*jeep), jeep->WheelNodeCount());
  if (jeep->HasRig()) {
    EXPECT_EQ(jeep->Rig().Controller(), nullptr);
  }
  const CVehicleEffects& loaded = jeep->Effects();
  EXPECT_TRUE(fresh_has_engine);
  EXPECT_EQ(loaded.start_cue, 0u);
  EXPECT_EQ(loaded.loop_cue, 0u);
  EXPECT_EQ(loaded.stop_cue, 0u);
  EXPECT_FALSE(loaded.LoopPlaying());
  Frame(33);
  EXPECT_FALSE(jeep->Effects().LoopPlaying());
  EXPECT_EQ(HiddenWheels(*jeep), jeep->WheelNodeCount());
  Quit();
}

}  // namespace
