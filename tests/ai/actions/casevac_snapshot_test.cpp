// World snapshots of the casualty chain on the sample level "outpost":
// taken while Alpha's carrier walks to his side of a downed soldier under
// the pickup order, and again once he carries him, each read into a fresh
// load of the level gives back the same AI checksum, the pickup (or the
// carry) as it was, and the same synchronisation values and checksums frame
// for frame as the uninterrupted run (through the lift, the checksums of
// the actors without the soldiers' physics bodies).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/actions/ai_action_manager.h"
#include "ai/actions/sample_delta_team.h"
#include "ai/actions/team_pickup_action.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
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
      traces.push_back(SyncTrace{ComputeRecordingSyncValue(), CAIManager::Get().ComputeChecksum() ^
                                                                  ComputeSoldierPhysicsChecksum(CPhysicsManager::Get())});
    }
    return traces;
  }
  static CAITeamPickupAction* Pickup() {
    CAITeam* alpha = Alpha();
    return alpha != nullptr ? static_cast<CAITeamPickupAction*>(alpha->FindTeamPickupAction()) : nullptr;
  }
};

TEST_F(CasevacSnapshotTest, SnapshotsMidApproachAndMidCarryLoadAndRunOnInStep) {
  StartUp();
  EnterGame("outpost");
  CAISoldier* casualty = Named("soldier_c");
  ASSERT_NE(casualty, nullptr);
  ASSERT_TRUE(DownSampleSoldier(casualty, [this] { Frame(33); }));
  ASSERT_TRUE(ExecuteConsoleCommand("AI.Recover Alpha soldier_c"));
  CAITeamPickupAction* pickup = nullptr;
  for (int frame = 0; frame < 100 && (pickup == nullptr || pickup->state != CAITeamPickupAction::kStateApproach);
       ++frame) {
    Frame(33);
    pickup = Pickup();
  }
  ASSERT_NE(pickup, nullptr) << LogText();
  ASSERT_EQ(pickup->state, CAITeamPickupAction::kStateApproach);
  for (int frame = 0; frame < 10; ++frame) Frame(33);
  pickup = Pickup();
  ASSERT_NE(pickup, nullptr);
  const CAIActionHandle handle = pickup->GetHandle();
  const int32_t side = pickup->approach_side;
  const int32_t state = pickup->state;

  Snapshot approach;
  ASSERT_NO_FATAL_FAILURE(TakeSnapshot(approach));
  const std::vector<SyncTrace> uninterrupted = RunActorTraced(kTracedFrames);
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

  // On until the carrier has him.
  casualty = Named("soldier_c");
  CAISoldier* carrier = nullptr;
  for (int frame = 0; frame < 900 && carrier == nullptr; ++frame) {
    Frame(33);
    if (Pickup() != nullptr) continue;
    Alpha()->ForEachMemberSoldier([&](CAIActor* member) {
      if (static_cast<CAISoldier*>(member)->linked_object == casualty->GetUnit())
        carrier = static_cast<CAISoldier*>(member);
    });
  }
  ASSERT_NE(carrier, nullptr) << LogText();
  const uint32_t carrier_name = carrier->name_hash;
  Snapshot carrying;
  ASSERT_NO_FATAL_FAILURE(TakeSnapshot(carrying));
  const std::vector<SyncTrace> carried_on = RunTraced(kTracedFrames);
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
  ReturnToShell();
  Quit();
}

}  // namespace
