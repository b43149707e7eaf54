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
#include "ai/actions/team_pickup_action.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "cinematics/cinematic_definition.h"
#include "cinematics/cinematic_event.h"
#include "cinematics/shared_event.h"
#include "core/text/crc_string.h"
#include "physics/physics_manager.h"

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
  CAITeamPickupAction* RunToTheApproach() {
    StartUp();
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

}  // namespace
