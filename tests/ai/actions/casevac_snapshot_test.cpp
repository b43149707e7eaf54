// World snapshots of the casualty chain on the sample level "outpost":
// taken while Alpha's carrier is on his way to his side of a downed soldier
// under the pickup order, and later in the same run once he carries him,
// each read into a fresh load of the level gives back the same AI checksum,
// the pickup (or the carry) as it was, and the same synchronisation values
// and checksums frame for frame as the uninterrupted run (through the lift,
// the checksums of the actors without the soldiers' physics bodies). Both
// snapshots are taken by the state of play, not after a count of frames:
// the first on the last frame of the approach that has the carry clips
// loaded, so the lift comes in the next frames however long the walk
// takes; the second on the first frame the carrier holds the casualty.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/actions/ai_action_manager.h"
#include "ai/actions/sample_delta_team.h"
#include "ai/actions/team_casevac_action.h"
#include "ai/actions/team_pickup_action.h"
#include "ai/actions/team_shuffle_action.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "cinematics/cinematic_definition.h"
#include "cinematics/cinematic_event.h"
#include "cinematics/shared_event.h"
#include "core/text/crc_string.h"
#include "physics/physics_manager.h"
#include "rules/rules_services.h"
#include "world/ammo_pool.h"
#include "world/weapon.h"
#include "world/weapon_record.h"

namespace {

constexpr int kTracedFrames = 60;

class CasevacSnapshotTest : public SampleDeltaTeamTest {
 protected:
  static CAISoldier* Named(const char* name) { return FindSampleSoldierNamed(name); }
  static CAITeam* Alpha() { return CAIManager::Get().FindTeamByName(CrcStringConst("Alpha")); }
  // The synchronisation value and the AI checksum without the soldiers'
  // physics bodies, after each frame.
  std::vector<SyncTrace> RunActorTraced(int frames) {
    std::vector<SyncTrace> traces;
    for (int frame = 0; frame < frames; ++frame) {
      Frame(33);
      traces.push_back(SyncTrace{
          ComputeRecordingSyncValue(),
          CAIManager::Get().ComputeChecksum() ^ ComputeSoldierPhysicsChecksum(CPhysicsManager::Get())});
    }
    return traces;
  }
  static CAITeamPickupAction* Pickup() {
    CAITeam* alpha = Alpha();
    return alpha != nullptr ? static_cast<CAITeamPickupAction*>(alpha->FindTeamPickupAction()) : nullptr;
  }
  // The pickup's carry clips are loaded: the lift waits for nothing else
  // but the carrier.
  // The outpost with soldier_c down and Alpha sent to recover him, run on
  // to the first frame of the carrier's approach; null when it never comes.
  CAITeamPickupAction* RunToTheApproach(bool start_up = true) {
    if (start_up) StartUp();
    EnterGame("outpost");
    CAISoldier* casualty = Named("soldier_c");
    if (casualty == nullptr || !DownSampleSoldier(casualty, [this] { Frame(33); }) ||
        !ExecuteConsoleCommand("AI.Recover Alpha soldier_c")) {
      return nullptr;
    }
    CAITeamPickupAction* pickup = nullptr;
    for (int frame = 0;
         frame < 100 && (pickup == nullptr || pickup->state != CAITeamPickupAction::kStateApproach); ++frame) {
      Frame(33);
      pickup = Pickup();
    }
    return pickup != nullptr && pickup->state == CAITeamPickupAction::kStateApproach ? pickup : nullptr;
  }

  static bool CarryClipsLoaded(const CAITeamPickupAction& pickup) {
    const CCinematicEvent* event = CCinematicHandle::Resolve(pickup.clip_event);
    return event != nullptr && event->definition != nullptr && event->definition->IsLoaded();
  }
};

TEST_F(CasevacSnapshotTest, SnapshotsMidApproachAndMidCarryLoadAndRunOnInStep) {
  CAITeamPickupAction* pickup = RunToTheApproach();
  ASSERT_NE(pickup, nullptr) << LogText();
  // On through the approach until the carry clips are in: the carrier
  // lifts the casualty as soon as he stands free at his place, so the
  // frames traced below hold the lift.
  for (int frame = 0; frame < 300 && pickup != nullptr &&
                      pickup->state == CAITeamPickupAction::kStateApproach && !CarryClipsLoaded(*pickup);
       ++frame) {
    Frame(33);
    pickup = Pickup();
  }
  ASSERT_NE(pickup, nullptr) << LogText();
  ASSERT_EQ(pickup->state, CAITeamPickupAction::kStateApproach) << LogText();
  ASSERT_TRUE(CarryClipsLoaded(*pickup));
  CAISoldier* approaching = pickup->Carrier();
  ASSERT_NE(approaching, nullptr);
  const CAIActionHandle handle = pickup->GetHandle();
  const int32_t side = pickup->approach_side;
  const int32_t state = pickup->state;

  Snapshot approach;
  ASSERT_NO_FATAL_FAILURE(TakeSnapshot(approach));
  // The uninterrupted run, noting both kinds of checksum each frame. On the
  // first frame the pickup is over and its carrier holds the casualty, the
  // carry is saved too, and the run goes on as long again past it.
  CAISoldier* casualty = Named("soldier_c");
  const uint32_t carrier_name = approaching->name_hash;
  Snapshot carrying;
  std::vector<SyncTrace> uninterrupted;
  std::vector<SyncTrace> carried_on;
  int carry_frame = -1;
  for (int frame = 0;
       frame < 900 && (carry_frame < 0 || frame <= carry_frame + kTracedFrames || frame < kTracedFrames);
       ++frame) {
    Frame(33);
    const uint32_t sync = ComputeRecordingSyncValue();
    const uint32_t ai = CAIManager::Get().ComputeChecksum();
    if (frame < kTracedFrames)
      uninterrupted.push_back(SyncTrace{sync, ai ^ ComputeSoldierPhysicsChecksum(CPhysicsManager::Get())});
    if (carry_frame >= 0) carried_on.push_back(SyncTrace{sync, ai});
    if (carry_frame < 0 && Pickup() == nullptr && approaching->linked_object == casualty->GetUnit()) {
      carry_frame = frame;
      ASSERT_NO_FATAL_FAILURE(TakeSnapshot(carrying));
    }
  }
  // The lift fell in the traced frames.
  ASSERT_GE(carry_frame, 0) << LogText();
  ASSERT_LT(carry_frame, kTracedFrames) << LogText();

  // The carry read back as it was.
  ASSERT_NO_FATAL_FAILURE(ReloadSnapshot(carrying));
  casualty = Named("soldier_c");
  CAISoldier* carrier_read = nullptr;
  Alpha()->ForEachMemberSoldier([&](CAIActor* member) {
    if (member->name_hash == carrier_name) carrier_read = static_cast<CAISoldier*>(member);
  });
  ASSERT_NE(carrier_read, nullptr);
  EXPECT_EQ(carrier_read->linked_object, casualty->GetUnit());
  EXPECT_NE(casualty->flag_a & kSoldierCarried, 0u);
  ExpectSameTraces(RunTraced(kTracedFrames), carried_on);

  // Back to the approach.
  log_.clear();
  ASSERT_NO_FATAL_FAILURE(ReloadSnapshot(approach));
  EXPECT_FALSE(Logged("saved action table refused")) << LogText();
  auto* read = dynamic_cast<CAITeamPickupAction*>(CAIActionManager::Get().Find(handle));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->state, state);
  EXPECT_EQ(read->approach_side, side);
  EXPECT_TRUE(read->marks_held);
  EXPECT_NE(read->Carrier(), nullptr);
  EXPECT_EQ(read->Casualty(), Named("soldier_c"));
  // The lift falls in these frames: the synchronisation values and the
  // actors' checksums agree; the wounded body's limp bodies, which the carry
  // then links to the carrier, are the physics' own.
  ExpectSameTraces(RunActorTraced(kTracedFrames), uninterrupted);
  ReturnToShell();
  Quit();
}

// A save on the approach's first frame, while the carry clips still load:
// read back, the clips finish loading on the same frame as in the saved
// game, so the carrier lifts the casualty on the same frame and the run goes
// on in step (the actors' checksums without the soldiers' physics bodies, as
// above).
TEST_F(CasevacSnapshotTest, ASaveDuringTheCarryClipsLoadLiftsOnTheSameFrame) {
  CAITeamPickupAction* pickup = RunToTheApproach();
  ASSERT_NE(pickup, nullptr) << LogText();
  // The approach's first frame: the carry clips are still on their way in.
  ASSERT_NE(CCinematicHandle::Resolve(pickup->clip_event), nullptr);
  ASSERT_FALSE(CarryClipsLoaded(*pickup));
  const uint32_t carrier_name = pickup->Carrier()->name_hash;
  // The frames (from 1) until the carrier first holds the casualty, noting
  // each frame's values; 0 when he does not within the traced frames.
  const auto run_through_lift = [&](std::vector<SyncTrace>& traces) {
    int lifted = 0;
    for (int frame = 1; frame <= kTracedFrames; ++frame) {
      Frame(33);
      traces.push_back(SyncTrace{ComputeRecordingSyncValue(), CAIManager::Get().ComputeChecksum() ^
                                                                   ComputeSoldierPhysicsChecksum(CPhysicsManager::Get())});
      if (lifted != 0 || Pickup() != nullptr) continue;
      const CAISoldier* wounded = Named("soldier_c");
      Alpha()->ForEachMemberSoldier([&](CAIActor* member) {
        if (member->name_hash == carrier_name && wounded != nullptr &&
            static_cast<CAISoldier*>(member)->linked_object == wounded->GetUnit())
          lifted = frame;
      });
    }
    return lifted;
  };
  Snapshot loading;
  ASSERT_NO_FATAL_FAILURE(TakeSnapshot(loading));
  std::vector<SyncTrace> uninterrupted;
  const int lifted = run_through_lift(uninterrupted);
  ASSERT_GT(lifted, 0) << LogText();

  ASSERT_NO_FATAL_FAILURE(ReloadSnapshot(loading));
  pickup = Pickup();
  ASSERT_NE(pickup, nullptr);
  EXPECT_FALSE(CarryClipsLoaded(*pickup));
  std::vector<SyncTrace> resumed;
  EXPECT_EQ(run_through_lift(resumed), lifted);
  ExpectSameTraces(resumed, uninterrupted);
  ReturnToShell();
  Quit();
}

// Snapshots of the evacuation that follows the pickup: Alpha, carrying
// soldier_c and 28 rounds short, ordered onto the yard's point. One is taken
// while the carrier's delivery into the jeep runs, one while the ammunition
// flows from the crate; each read back gives the action, the drop and the
// carry as they were and the same synchronisation values and AI checksums
// frame for frame as the uninterrupted run.
class CasevacEvacuationSnapshotTest : public CasevacSnapshotTest {
 protected:
  static CAITeamCASEVACAction* Evacuation() {
    const CAIActionManager& table = CAIActionManager::Get();
    for (int slot = CAIActionManager::kLocalSlots; slot < CAIActionManager::kSlots; ++slot) {
      auto* action = dynamic_cast<CAITeamCASEVACAction*>(table.SlotAt(slot).action);
      if (action != nullptr && !action->IsFinished()) return action;
    }
    return nullptr;
  }
  // Runs the pickup to its end, opens the yard point, spends 28 rounds of
  // the leader's kind and orders the evacuation; the action, or null.
  CAITeamCASEVACAction* RunToTheEvacuation(bool start_up = true) {
    if (RunToTheApproach(start_up) == nullptr) return nullptr;
    for (int frame = 0; frame < 900 && Pickup() != nullptr; ++frame) Frame(33);
    if (Pickup() != nullptr || !ExecuteConsoleCommand("Trigger.Set yard_casevac_on 1")) return nullptr;
    for (int frame = 0; frame < 5; ++frame) Frame(33);
    CAITeam* alpha = Alpha();
    const CWeapon* weapon = alpha->GetLeaderSoldier()->GetCurrentWeapon();
    if (weapon == nullptr || weapon->record == nullptr || alpha->GetAmmoPool() == nullptr ||
        !alpha->GetAmmoPool()->Consume(weapon->record->bulletAmmoKind, 28) ||
        !ExecuteConsoleCommand("AI.Casevac Alpha -11 0 15"))
      return nullptr;
    CAITeamCASEVACAction* evacuation = nullptr;
    for (int frame = 0; frame < 100 && evacuation == nullptr; ++frame) {
      Frame(33);
      evacuation = Evacuation();
    }
    return evacuation;
  }
};

// Alpha, 28 rounds short and carrying nobody, sent to the yard's point:
// saved while the ammunition flows from the jeep, read back with the
// worker, the flow, the drop's busy byte and its two uses, and in step.
TEST_F(CasevacEvacuationSnapshotTest, ASaveMidRestockLoadsAndRunsOnInStep) {
  StartUp();
  EnterGame("outpost");
  for (int frame = 0; frame < 3; ++frame) Frame(33);
  ASSERT_TRUE(ExecuteConsoleCommand("Trigger.Set yard_casevac_on 1"));
  for (int frame = 0; frame < 5; ++frame) Frame(33);
  // The jeep is the restock object: a Humvee by its driver set, whose side
  // clip runs long enough for the ammunition to flow.
  CCasevacManager& manager = CCasevacManager::Get();
  ASSERT_GE(manager.DropCount(), 1);
  CCasevacDrop* yard = manager.FindDrop(manager.DropAt(manager.DropCount() - 1)->id);
  yard->supply_prop = yard->vehicle;
  ASSERT_EQ(yard->GetRestockKind(), 2);
  CAITeam* alpha = Alpha();
  const CWeapon* weapon = alpha->GetLeaderSoldier()->GetCurrentWeapon();
  ASSERT_TRUE(weapon != nullptr && weapon->record != nullptr && alpha->GetAmmoPool() != nullptr);
  ASSERT_TRUE(alpha->GetAmmoPool()->Consume(weapon->record->bulletAmmoKind, 28));
  ASSERT_TRUE(ExecuteConsoleCommand("AI.Casevac Alpha -11 0 15"));
  CAITeamCASEVACAction* evacuation = nullptr;
  for (int frame = 0; frame < 1500 && !(evacuation != nullptr && evacuation->restock_state == 2 &&
                                        evacuation->restock_clock > 3.0f);
       ++frame) {
    Frame(33);
    evacuation = Evacuation();
  }
  ASSERT_NE(evacuation, nullptr) << LogText();
  ASSERT_EQ(evacuation->restock_state, 2) << LogText();
  const CAIActionHandle handle = evacuation->GetHandle();
  const int32_t given = evacuation->ammo_given;
  const float clock = evacuation->restock_clock;
  const uint32_t worker_name = GetUnitAISoldier(evacuation->worker)->name_hash;
  ASSERT_EQ(evacuation->ammo_due, 28);
  Snapshot restocking;
  ASSERT_NO_FATAL_FAILURE(TakeSnapshot(restocking));
  const std::vector<SyncTrace> after_restock = RunTraced(kTracedFrames);

  ASSERT_NO_FATAL_FAILURE(ReloadSnapshot(restocking));
  EXPECT_FALSE(Logged("saved action table refused")) << LogText();
  auto* read = dynamic_cast<CAITeamCASEVACAction*>(CAIActionManager::Get().Find(handle));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->restock_state, 2);
  EXPECT_EQ(read->ammo_given, given);
  EXPECT_EQ(read->ammo_due, 28);
  EXPECT_EQ(read->restock_clock, clock);
  ASSERT_NE(GetUnitAISoldier(read->worker), nullptr);
  EXPECT_EQ(GetUnitAISoldier(read->worker)->name_hash, worker_name);
  const CCasevacDrop* drop = read->Drop();
  ASSERT_NE(drop, nullptr);
  EXPECT_EQ(drop->busy, 1);
  EXPECT_EQ(drop->uses, 2);
  EXPECT_EQ(drop->vehicle_set, CrcStringConst("VH_drv_Humvee_01"));
  ExpectSameTraces(RunTraced(kTracedFrames), after_restock);
  ReturnToShell();
  Quit();
}

// A shuffle along the west room's wall (queued from the console, as no team
// action queues one yet) saved while soldier_c walks it: read back, the
// shuffle is on its way as it was and the run goes on in step.
TEST_F(CasevacSnapshotTest, AShuffleSavedOnItsWayLoadsAndRunsOnInStep) {
  StartUp();
  EnterGame("outpost");
  for (int frame = 0; frame < 3; ++frame) Frame(33);
  ASSERT_TRUE(ExecuteConsoleCommand("AI.Queue soldier_c CAITeamShuffleAction -12 0 -5")) << LogText();
  const auto shuffle_of_soldier_c = []() -> CAITeamShuffleAction* {
    const CAIActionManager& table = CAIActionManager::Get();
    for (int slot = CAIActionManager::kLocalSlots; slot < CAIActionManager::kSlots; ++slot) {
      auto* action = dynamic_cast<CAITeamShuffleAction*>(table.SlotAt(slot).action);
      if (action != nullptr && !action->IsFinished()) return action;
    }
    return nullptr;
  };
  CAITeamShuffleAction* shuffle = nullptr;
  for (int frame = 0; frame < 200 && (shuffle == nullptr || shuffle->state != CAITeamShuffleAction::kMoving);
       ++frame) {
    Frame(33);
    shuffle = shuffle_of_soldier_c();
  }
  ASSERT_NE(shuffle, nullptr) << LogText();
  ASSERT_EQ(shuffle->state, CAITeamShuffleAction::kMoving) << LogText();
  // A few frames into the walk.
  for (int frame = 0; frame < 5; ++frame) Frame(33);
  shuffle = shuffle_of_soldier_c();
  ASSERT_NE(shuffle, nullptr);
  const CAIActionHandle handle = shuffle->GetHandle();
  const uint32_t shuffle_flags = shuffle->shuffle_flags;
  const Vector3 at = Named("soldier_c")->GetPosition();
  Snapshot walking;
  ASSERT_NO_FATAL_FAILURE(TakeSnapshot(walking));
  const std::vector<SyncTrace> uninterrupted = RunTraced(kTracedFrames);

  ASSERT_NO_FATAL_FAILURE(ReloadSnapshot(walking));
  auto* read = dynamic_cast<CAITeamShuffleAction*>(CAIActionManager::Get().Find(handle));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->state, CAITeamShuffleAction::kMoving);
  EXPECT_EQ(read->shuffle_flags, shuffle_flags);
  EXPECT_EQ(Named("soldier_c")->GetPosition().x, at.x);
  EXPECT_EQ(Named("soldier_c")->GetPosition().z, at.z);
  ExpectSameTraces(RunTraced(kTracedFrames), uninterrupted);
  ReturnToShell();
  Quit();
}

// Shell, game, shell, game, shell with the evacuation under way: each
// return to the front end leaves no drop, no evacuation or pickup, no carry
// link and no clip event of the evacuation behind; the manager (static
// storage) is emptied and the carry approach forgotten.
TEST_F(CasevacEvacuationSnapshotTest, LeavingTheGameMidCarryLeavesNothingBehind) {
  for (int game = 0; game < 2; ++game) {
    CAITeamCASEVACAction* evacuation = RunToTheEvacuation(game == 0);
    ASSERT_NE(evacuation, nullptr) << LogText();
    for (int frame = 0; frame < 1200 && evacuation != nullptr &&
                        !(evacuation->carrier_count > 0 && evacuation->carrier_states[0] >= 2 &&
                          CCinematicHandle::IsValid(evacuation->drop_event));
         ++frame) {
      Frame(33);
      evacuation = Evacuation();
    }
    ASSERT_NE(evacuation, nullptr) << LogText();
    const CCinematicHandle drop_event = evacuation->drop_event;
    ASSERT_TRUE(CCinematicHandle::IsValid(drop_event));
    CAISoldier* carrier = GetUnitAISoldier(evacuation->carriers[0]);
    ASSERT_NE(carrier, nullptr);
    EXPECT_NE(carrier->linked_object, nullptr) << "he still carries the casualty";
    EXPECT_GE(CCasevacManager::Get().DropCount(), 1);
    ReturnToShell();
    EXPECT_EQ(CCasevacManager::Get().DropCount(), 0);
    EXPECT_FALSE(CCasevacManager::Get().LevelActive());
    EXPECT_EQ(CAIActionManager::Get().UsedSlotCount(), 0);
    EXPECT_EQ(CCinematicHandle::Resolve(drop_event), nullptr);
  }
  Quit();
}

}  // namespace
