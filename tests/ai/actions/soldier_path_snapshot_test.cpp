// A world snapshot taken while a team walks under the player's move order
// on the sample level "outpost": every member is under way on its own path
// action (planned, its move child walking) when the snapshot is taken. Read
// into a fresh load of the level it gives back the same AI checksum, and
// the walk goes on frame for frame as the uninterrupted run did: the same
// synchronisation value, AI actors and squads and soldier positions each
// frame, each member at its formation slot in the end. The whole AI
// checksum, which folds in the soldiers' ragdoll bodies following their
// animated bones, is the same from the first frame: a member whose next
// command blends in from the last frame's pose starts from the same pose
// after the load.
//
// The same holds for a team taking cover: a snapshot taken while each
// member walks to its spot behind the low wall (its take-cover action and
// that action's path child under way) loads, and each ends kneeling at the
// spot it had chosen before the save.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "ai/actions/ai_action_manager.h"
#include "ai/actions/sample_delta_team.h"
#include "ai/actions/soldier_actions.h"
#include "ai/actions/team_move_formation_action.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "app/recording.h"
#include "physics/physics_manager.h"
#include "core/debug/console.h"
#include "core/text/crc_string.h"
#include "net/game_order_messages.h"

namespace {

constexpr int kFramesAfterSnapshot = 120;

class SoldierPathSnapshotTest : public SampleDeltaTeamTest {
 protected:
  struct FrameTrace {
    uint32_t sync = 0;
    uint32_t ai = 0;
    // The AI checksum without the ragdoll bodies: the actors and squads.
    uint32_t actors = 0;
    std::vector<Vector3> positions;
  };
  // Runs the frames after the snapshot, noting each frame's values.
  std::vector<FrameTrace> RunOn(CAITeam* team) {
    std::vector<FrameTrace> traces;
    for (int frame = 0; frame < kFramesAfterSnapshot; ++frame) {
      Frame(33);
      FrameTrace trace;
      trace.sync = ComputeRecordingSyncValue();
      trace.ai = CAIManager::Get().ComputeChecksum();
      trace.actors = trace.ai ^ ComputeSoldierPhysicsChecksum(CPhysicsManager::Get());
      team->ForEachMemberSoldier([&trace](CAIActor* member) { trace.positions.push_back(member->GetPosition()); });
      traces.push_back(std::move(trace));
    }
    return traces;
  }
  // The unfinished path actions of the team's members.
  static std::vector<CAISoldierPathAction*> MemberPaths(CAITeam* team) {
    std::vector<CAISoldierPathAction*> paths;
    team->ForEachMemberSoldier([&paths](CAIActor* member) {
      if (auto* path = FirstAction<CAISoldierPathAction>(member)) paths.push_back(path);
    });
    return paths;
  }
};

TEST_F(SoldierPathSnapshotTest, AMidWalkSnapshotUnderAMoveOrderLoadsAndTheWalkGoesOnInStep) {
  StartUp();
  EnterGame("outpost");
  CAIManager& ai = CAIManager::Get();
  CAITeam* alpha = ai.FindTeamByName(CrcStringConst("Alpha"));
  ASSERT_NE(alpha, nullptr);

  // The player's move order through the game messages, to a place far
  // enough that the members are all on their way at once (a member whose
  // line to it crosses a friend waits for its lane a while).
  const uint32_t type = TeamMoveOrderMessageType().Id();
  const uint32_t before = ai.OrderMessagesReceived(type);
  ASSERT_TRUE(ExecuteConsoleCommand("Net.Send 1 0.0 0.0 0.0 0.0 0.0 0.0 -16.0 0.0 4.0 Alpha 0 -1 -1"));
  for (int frame = 0; frame < 100 && ai.OrderMessagesReceived(type) < before + 1; ++frame) Frame(33);
  ASSERT_EQ(ai.OrderMessagesReceived(type), before + 1);
  auto* move = dynamic_cast<CAITeamMoveFormationAction*>(CAIActionManager::Get().Find(ai.last_move_order.action));
  ASSERT_NE(move, nullptr);
  const CAIActionHandle move_handle = move->GetHandle();
  for (int frame = 0; frame < 5 && move->state != CAITeamMoveFormationAction::kMoving; ++frame) Frame(33);
  ASSERT_EQ(move->state, CAITeamMoveFormationAction::kMoving) << LogText();
  const CAIFormation placed = move->Formation();

  // Mid-walk: every member follows its planned path with a walking child (the
  // leader starts once his hand signal has played).
  const auto all_walking = [&] {
    std::vector<CAISoldierPathAction*> paths = MemberPaths(alpha);
    // Alpha's four and its squad leader.
    if (paths.size() != 5u) return false;
    for (CAISoldierPathAction* path : paths)
      if (path->state != CAISoldierPathAction::kFollowing || path->children.Count() != 1) return false;
    return true;
  };
  for (int frame = 0; frame < 12; ++frame) Frame(33);
  for (int frame = 0; frame < 90 && !all_walking(); ++frame) Frame(33);
  std::vector<CAISoldierPathAction*> walking = MemberPaths(alpha);
  ASSERT_EQ(walking.size(), 5u) << LogText();
  std::vector<CAIActionHandle> handles;
  for (CAISoldierPathAction* path : walking) {
    EXPECT_EQ(path->state, CAISoldierPathAction::kFollowing);
    EXPECT_EQ(path->children.Count(), 1);
    EXPECT_FALSE(path->path.points.IsEmpty());
    handles.push_back(path->GetHandle());
  }

  Snapshot snapshot;
  ASSERT_NO_FATAL_FAILURE(TakeSnapshot(snapshot));
  const std::vector<FrameTrace> uninterrupted = RunOn(alpha);

  log_.clear();
  ASSERT_NO_FATAL_FAILURE(ReloadSnapshot(snapshot));
  EXPECT_FALSE(Logged("saved action table refused")) << LogText();
  // The level's objects are new ones.
  alpha = CAIManager::Get().FindTeamByName(CrcStringConst("Alpha"));
  ASSERT_NE(alpha, nullptr);
  // The path actions came back as they were saved, under their handles.
  for (size_t i = 0; i < handles.size(); ++i) {
    auto* read = dynamic_cast<CAISoldierPathAction*>(CAIActionManager::Get().Find(handles[i]));
    ASSERT_NE(read, nullptr) << "member path " << i;
    EXPECT_EQ(read->state, CAISoldierPathAction::kFollowing);
    EXPECT_EQ(read->children.Count(), 1);
    EXPECT_FALSE(read->path.points.IsEmpty());
  }
  const std::vector<FrameTrace> resumed = RunOn(alpha);
  ASSERT_EQ(resumed.size(), uninterrupted.size());
  for (size_t i = 0; i < resumed.size(); ++i) {
    EXPECT_EQ(resumed[i].sync, uninterrupted[i].sync) << "frame " << i + 1;
    EXPECT_EQ(resumed[i].actors, uninterrupted[i].actors) << "frame " << i + 1;
    EXPECT_EQ(resumed[i].ai, uninterrupted[i].ai) << "frame " << i + 1;
    ASSERT_EQ(resumed[i].positions.size(), uninterrupted[i].positions.size());
    for (size_t k = 0; k < resumed[i].positions.size(); ++k) {
      EXPECT_EQ(resumed[i].positions[k].x, uninterrupted[i].positions[k].x) << "frame " << i + 1 << " member " << k;
      EXPECT_EQ(resumed[i].positions[k].z, uninterrupted[i].positions[k].z) << "frame " << i + 1 << " member " << k;
    }
  }

  // The walk ends with each member at its slot.
  for (int frame = 0; frame < 900 && CAIActionManager::Get().Find(move_handle) != nullptr &&
                      !CAIActionManager::Get().Find(move_handle)->IsFinished();
       ++frame)
    Frame(33);
  CAIAction* over = CAIActionManager::Get().Find(move_handle);
  EXPECT_TRUE(over == nullptr || over->IsFinished());
  alpha->ForEachMemberSoldier([&](CAIActor* member) {
    const auto* soldier = static_cast<CAISoldier*>(member);
    const Vector3 slot = placed.SlotPoint(soldier->order_word);
    EXPECT_LT(Flat(soldier->GetPosition(), slot), 1.0f)
        << "slot " << soldier->order_word << " at " << soldier->GetPosition().x << " " << soldier->GetPosition().z;
  });
  ReturnToShell();
  EXPECT_EQ(CAIActionManager::Get().UsedSlotCount(), 0);
  Quit();
}

TEST_F(SoldierPathSnapshotTest, AMidWalkSnapshotOfATeamTakingCoverLoadsAndEachEndsKneelingAtItsSpot) {
  StartUp();
  EnterGame("outpost");
  CAITeam* team = BuildTeam();
  ASSERT_NE(team, nullptr);
  ASSERT_TRUE(PlaceTeamBeforeAHiddenThreat(team));
  Frame(33);
  ASSERT_TRUE(ExecuteConsoleCommand("AI.TakeCover Delta"));
  for (int frame = 0; frame < 10; ++frame) Frame(33);
  // Each member's take-cover action and its path child, by handle.
  struct Walk {
    CAIActionHandle cover;
    CAIActionHandle path;
    Vector3 spot;
  };
  std::vector<Walk> walks;
  team->ForEachMemberSoldier([&](CAIActor* member) {
    auto* cover = FirstAction<CAISoldierTakeCoverAction>(member);
    auto* path = FirstAction<CAISoldierPathAction>(member);
    if (cover != nullptr && path != nullptr) walks.push_back({cover->GetHandle(), path->GetHandle(), cover->cover_point});
  });
  ASSERT_EQ(walks.size(), 4u) << LogText();

  Snapshot snapshot;
  ASSERT_NO_FATAL_FAILURE(TakeSnapshot(snapshot));
  const std::vector<FrameTrace> uninterrupted = RunOn(team);
  log_.clear();
  ASSERT_NO_FATAL_FAILURE(ReloadSnapshot(snapshot));
  EXPECT_FALSE(Logged("saved action table refused")) << LogText();
  team = CAIManager::Get().FindTeamByName(kSampleDelta);
  ASSERT_NE(team, nullptr);
  for (const Walk& walk : walks) {
    auto* cover = dynamic_cast<CAISoldierTakeCoverAction*>(CAIActionManager::Get().Find(walk.cover));
    ASSERT_NE(cover, nullptr);
    EXPECT_EQ(cover->cover_point.x, walk.spot.x);
    EXPECT_EQ(cover->cover_point.z, walk.spot.z);
    EXPECT_NE((cover->state & CAISoldierTakeCoverAction::kPathQueued), 0u);
    auto* path = dynamic_cast<CAISoldierPathAction*>(CAIActionManager::Get().Find(walk.path));
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->GetRequest().destination.x, walk.spot.x);
  }
  const std::vector<FrameTrace> resumed = RunOn(team);
  ASSERT_EQ(resumed.size(), uninterrupted.size());
  for (size_t i = 0; i < resumed.size(); ++i) {
    EXPECT_EQ(resumed[i].sync, uninterrupted[i].sync) << "frame " << i + 1;
    EXPECT_EQ(resumed[i].actors, uninterrupted[i].actors) << "frame " << i + 1;
    EXPECT_EQ(resumed[i].ai, uninterrupted[i].ai) << "frame " << i + 1;
  }
  for (int frame = 0; frame < 900; ++frame) {
    bool moving = false;
    team->ForEachMemberSoldier([&](CAIActor* member) {
      moving = moving || FirstAction<CAISoldierTakeCoverAction>(member) != nullptr;
    });
    if (!moving) break;
    Frame(33);
  }
  team->ForEachMemberSoldier([&](CAIActor* member) {
    auto* soldier = static_cast<CAISoldier*>(member);
    float nearest = 1e9f;
    for (const Walk& walk : walks) nearest = std::min(nearest, Flat(soldier->GetPosition(), walk.spot));
    EXPECT_LT(nearest, 1.0f) << soldier->GetPosition().x << " " << soldier->GetPosition().z;
    EXPECT_EQ(soldier->movement_state, CAISoldierTakeCoverAction::kPoseKneelSight);
  });
  Quit();
}

}  // namespace
