// A world snapshot of the sample level "range" taken while one of Alpha's
// soldiers walks to a spot from which he sees a point his team-mates stood
// in front of (his line-of-sight action waiting on its walk) and another
// carries out the player's smart fire order from behind the low wall (the
// order waiting on its cover and fire children). Read into a fresh load
// of the level it gives back the same AI checksum, both actions with their
// decisions, and the run goes on frame for frame as the uninterrupted one
// did: the same synchronisation value and AI checksum each frame.
#include <gtest/gtest.h>

#include <vector>

#include "ai/actions/sample_delta_team.h"
#include "ai/actions/soldier_actions.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "core/text/crc_string.h"

namespace {

constexpr int kSightFireFramesAfterSnapshot = 90;

class LOSFireSnapshotTest : public SampleDeltaTeamTest {
 protected:
  template <class Action>
  static Action* Find(const CAIActionHandle& handle) {
    return dynamic_cast<Action*>(CAIActionManager::Get().Find(handle));
  }
};

TEST_F(LOSFireSnapshotTest, ALineOfSightWalkAndASmartFireLoadAndRunOnInStep) {
  StartUp();
  EnterGame("range");
  Frame(33);
  // Alpha stands in a line from (-5, 0, -10) (slot 1) west to (-8, 0, -10)
  // (slot 4).
  CAISoldier* walker = AlphaMember(4);
  CAISoldier* shooter = AlphaMember(1);
  ASSERT_NE(walker, nullptr);
  ASSERT_NE(shooter, nullptr);
  // A point due east along the line: the team-mates stand in front of the
  // westernmost, so he searches a spot round the point and walks to it.
  const Vector3 east{10.0f, 1.5f, -10.0f};
  CAISoldierGetLOSActionRequest request(walker, east, nullptr, east, CAIActionHandle::None(), nullptr, 0.0f,
                                        nullptr, nullptr, 0, -1.5f, nullptr,
                                        CAISoldierGetLOSAction::kMayMove);
  const CAIActionHandle sight = CAISoldierGetLOSAction::Queue(request);
  walker->AddAction(sight, kChannelKindCode, nullptr, false);
  // The player's smart fire order from behind the low wall: cover first,
  // then the fire at the point.
  const CAIActionHandle smart = QueueSmartFireBehindTheLowWall(shooter);
  ASSERT_FALSE(smart.IsNone());
  auto* sight_action = Find<CAISoldierGetLOSAction>(sight);
  ASSERT_NE(sight_action, nullptr);
  for (int frame = 0; frame < 10 && sight_action->phase == CAISoldierGetLOSAction::kWaiting; ++frame)
    Frame(33);
  Frame(33);
  ASSERT_NE(Find<CAISoldierGetLOSAction>(sight), nullptr);
  ASSERT_FALSE(sight_action->IsFinished()) << LogText();
  ASSERT_FALSE(sight_action->move_action.IsNone()) << "no spot was searched\n" << LogText();
  auto* smart_action = Find<CAISoldierSmartFireAction>(smart);
  ASSERT_NE(smart_action, nullptr);
  ASSERT_FALSE(smart_action->IsFinished()) << LogText();
  // It took cover behind the wall: the cover child is held.
  ASSERT_NE(smart_action->cover_state, 0u) << LogText();
  ASSERT_FALSE(smart_action->cover_action.IsNone()) << LogText();
  const uint32_t stance = sight_action->stance_code;
  const Vector3 facing = sight_action->facing;
  const uint32_t cover_state = smart_action->cover_state;

  Snapshot snapshot;
  ASSERT_NO_FATAL_FAILURE(TakeSnapshot(snapshot));
  const std::vector<SyncTrace> uninterrupted = RunTraced(kSightFireFramesAfterSnapshot);
  log_.clear();
  ASSERT_NO_FATAL_FAILURE(ReloadSnapshot(snapshot, "range"));
  EXPECT_FALSE(Logged("saved action table refused")) << LogText();
  auto* read_sight = Find<CAISoldierGetLOSAction>(sight);
  ASSERT_NE(read_sight, nullptr);
  EXPECT_EQ(read_sight->phase, CAISoldierGetLOSAction::kDecidedPhase);
  EXPECT_EQ(read_sight->stance_code, stance);
  EXPECT_EQ(read_sight->facing.x, facing.x);
  EXPECT_EQ(read_sight->facing.z, facing.z);
  EXPECT_FALSE(read_sight->move_action.IsNone());
  auto* read_smart = Find<CAISoldierSmartFireAction>(smart);
  ASSERT_NE(read_smart, nullptr);
  EXPECT_EQ(read_smart->cover_state, cover_state);
  EXPECT_FALSE(read_smart->cover_action.IsNone());
  ExpectSameTraces(RunTraced(kSightFireFramesAfterSnapshot), uninterrupted);
  ReturnToShell();
  EXPECT_EQ(CAIActionManager::Get().UsedSlotCount(), 0);
  Quit();
}

}  // namespace
