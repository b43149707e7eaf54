// Saves of the stair drill on "outpost": Alpha ordered onto the field's
// stair opening (the console's doorway order, the move order's own step)
// stacks beside it and climbs to the tower. A world snapshot taken as the
// cover starts (the stack point chosen, the team on its way) and one taken
// mid-climb (the stair region held) read back into a fresh load of the level
// with the cover and climb on the same cells and states, and the level plays
// on to the same values frame for frame. A team stack, which only a save
// brings back, loads mid-level from a snapshot of the real level, goes on
// without working its lanes out again and ends as a stack ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/actions/sample_stair_drill.h"
#include "ai/actions/team_actions.h"
#include "ai/ai_team.h"
#include "ai/nav/nav_cell.h"
#include "ai/nav/nav_world.h"
#include "core/debug/console.h"

namespace {

constexpr int kDrillFramesAfterSnapshot = 60;

class PortalStairsSnapshotTest : public SampleStairDrillTest {
 protected:
  // What a load must bring back of the cover and the climb.
  struct DrillState {
    uint32_t cover_state = 0;
    uint32_t near_cell = 0;
    uint32_t stack_cell = 0;
    Vector3 stack_point{};
    int32_t portal_count = 0;
    bool climbing = false;
    uint32_t climb_state = 0;
    uint32_t stair_cell = 0;
    uint32_t holder = 0;
  };
  static DrillState StateOf(const CAITeam* team) {
    DrillState drill;
    const CAITeamCoverPortalAction* cover = Cover(team);
    if (cover != nullptr) {
      drill.cover_state = cover->state;
      drill.near_cell = cover->near_cell != nullptr ? cover->near_cell->Id() : 0;
      drill.stack_cell = cover->stack_cell != nullptr ? cover->stack_cell->Id() : 0;
      drill.stack_point = cover->stack_point;
    }
    drill.portal_count = team->portal_count;
    const CAITeamClimbStairsAction* climb = Climb(team);
    drill.climbing = climb != nullptr;
    if (climb != nullptr) {
      drill.climb_state = climb->state;
      drill.stair_cell = climb->stair_cell != nullptr ? climb->stair_cell->Id() : 0;
      const CNavRegion* region = climb->stair_cell != nullptr ? climb->stair_cell->Region() : nullptr;
      const CAITeam* holder = region != nullptr ? CNavWorld::Get()->GetHolder(region) : nullptr;
      drill.holder = holder != nullptr ? holder->name_hash : 0;
    }
    return drill;
  }
  static void ExpectSameDrill(const DrillState& read, const DrillState& saved) {
    EXPECT_EQ(read.cover_state, saved.cover_state);
    EXPECT_EQ(read.near_cell, saved.near_cell);
    EXPECT_EQ(read.stack_cell, saved.stack_cell);
    EXPECT_EQ(read.stack_point.x, saved.stack_point.x);
    EXPECT_EQ(read.stack_point.z, saved.stack_point.z);
    EXPECT_EQ(read.portal_count, saved.portal_count);
    EXPECT_EQ(read.climbing, saved.climbing);
    EXPECT_EQ(read.climb_state, saved.climb_state);
    EXPECT_EQ(read.stair_cell, saved.stair_cell);
    EXPECT_EQ(read.holder, saved.holder);
  }
  // Saves, plays on, reloads and plays on again: both runs give the same
  // values frame for frame, and the drill comes back as it was saved.
  void ExpectTheSaveLoadsAlike(CAITeam*& team) {
    const DrillState saved = StateOf(team);
    Snapshot snapshot;
    ASSERT_NO_FATAL_FAILURE(TakeSnapshot(snapshot));
    const std::vector<SyncTrace> uninterrupted = RunTraced(kDrillFramesAfterSnapshot);
    log_.clear();
    ASSERT_NO_FATAL_FAILURE(ReloadSnapshot(snapshot));
    team = CAIManager::Get().FindTeamByName(kAlpha);
    ASSERT_NE(team, nullptr);
    ExpectSameDrill(StateOf(team), saved);
    ExpectSameTraces(RunTraced(kDrillFramesAfterSnapshot), uninterrupted);
  }
};

TEST_F(PortalStairsSnapshotTest, ASaveTakenAsTheTeamStacksAtTheOpeningLoadsToTheSameFrames) {
  CAITeam* team = OrderAlphaOntoTheStairs();
  ASSERT_NE(team, nullptr);
  CAITeamCoverPortalAction* cover = Cover(team);
  ASSERT_NE(cover, nullptr) << LogText();
  for (int frame = 0; frame < 30 && (cover->state & CAITeamCoverPortalAction::kStarted) == 0; ++frame) Frame(33);
  ASSERT_NE(cover->state & CAITeamCoverPortalAction::kStarted, 0u) << LogText();
  ASSERT_TRUE(Logged("stacks at (")) << LogText();
  ASSERT_NE(cover->stack_cell, nullptr);
  EXPECT_EQ(team->portal_count, 1);
  ASSERT_NO_FATAL_FAILURE(ExpectTheSaveLoadsAlike(team));
  // The loaded cover still climbs and ends once, with the count back at 0.
  ASSERT_TRUE(RunUntilTheCoverEnds(team, 1500)) << LogText();
  EXPECT_TRUE(Logged("reserves region")) << LogText();
  EXPECT_TRUE(Logged("ends its cover (portal count 0)")) << LogText();
  EXPECT_EQ(team->portal_count, 0);
  ReturnToShell();
  EXPECT_EQ(CAIActionManager::Get().UsedSlotCount(), 0);
  Quit();
}

TEST_F(PortalStairsSnapshotTest, ASaveTakenMidClimbLoadsWithTheStairRegionHeldAndPlaysOnAlike) {
  CAITeam* team = OrderAlphaOntoTheStairs();
  ASSERT_NE(team, nullptr);
  ASSERT_NE(RunUntilTheStairsAreHeld(team, 1500), nullptr) << LogText();
  const DrillState saved = StateOf(team);
  ASSERT_EQ(saved.holder, team->GetFireTeam()->name_hash);
  ASSERT_NO_FATAL_FAILURE(ExpectTheSaveLoadsAlike(team));
  // The loaded climb lets the stairs go when the cover ends.
  ASSERT_TRUE(RunUntilTheCoverEnds(team, 1500)) << LogText();
  EXPECT_TRUE(Logged("stairs: region")) << LogText();
  EXPECT_TRUE(Logged("ends its cover (portal count 0)")) << LogText();
  const CNavCell* stair_cell = CNavWorld::FindCellById(CNavWorld::Get(), saved.stair_cell);
  ASSERT_NE(stair_cell, nullptr);
  EXPECT_EQ(CNavWorld::Get()->GetHolder(stair_cell->Region()), nullptr);
  ReturnToShell();
  EXPECT_EQ(CAIActionManager::Get().UsedSlotCount(), 0);
  Quit();
}

// Whether one of the actor's lists holds the handle.
bool Holds(const CAIActor* actor, const CAIActionHandle& handle) {
  for (int list = 0; list < CAIActor::kListCount; ++list)
    for (const CAIActionHandle& held : actor->List(list))
      if (held == handle) return true;
  return false;
}

// A stack at the stair opening made by its factory and filled from its
// saved form, as a loaded game makes it, on Alpha; its handle.
CAIActionHandle PutStackOnTeam(CAITeam* team, uint32_t options, CNavCell* cell, const Vector3& at) {
  CAIActionManager& table = CAIActionManager::Get();
  CAITeamStackActionRequest request(team);
  request.stack_point = at;
  request.facing = Vector3{1.0f, 0.0f, 0.0f};
  request.cell = cell;
  request.options = options | CAITeamStackActionRequest::kCellGiven;
  const CAIActionHandle handle = CAITeamStackAction::Queue(request);
  auto* stack = static_cast<CAITeamStackAction*>(table.Find(handle));
  if (stack == nullptr) return CAIActionHandle::None();
  stack->state = CAITeamStackAction::kStacked;
  stack->stack_facing = Vector3{1.0f, 0.0f, 0.0f};
  stack->stack_cell = cell;
  stack->side = 1;
  stack->edge_distance = 0.5f;
  stack->formation.kind = static_cast<int32_t>(CAITeamCoverPortalAction::kKindPlain);
  CBitBuffer buffer(16384);
  if (!stack->Serialize(buffer, 2) || !stack->Serialize(buffer, 4)) return CAIActionHandle::None();
  const uint32_t end = buffer.GetPosition();
  CBitBuffer reader(buffer.Data(), (end + 7) / 8, false);
  stack->state = CAITeamStackAction::kPlanPending;
  if (!stack->Serialize(reader, 3) || !stack->Serialize(reader, 5)) return CAIActionHandle::None();
  team->AddAction(handle, kChannelTeam, nullptr, false);
  ++team->portal_count;
  return handle;
}

TEST_F(PortalStairsSnapshotTest, AStackLoadedFromASnapshotOfTheLevelStandsOnAndEndsAsAStackEnds) {
  struct Case {
    const char* name;
    uint32_t options;
    int finish;
    bool recorded;
    const char* logged;
  };
  const Case cases[] = {
      {"ended", 0, kFinishNormal, true, "ends its stack (portal count 0)"},
      {"called off", 0, kFinishInterrupted, true, "ends its stack, called off (portal count 0)"},
      {"quiet", CAITeamStackActionRequest::kQuiet, kFinishInterrupted, false, nullptr},
  };
  StartUp();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EnterGame("outpost");
    CAITeam* team = CAIManager::Get().FindTeamByName(kAlpha);
    ASSERT_NE(team, nullptr);
    CAITeam* fire = team->GetFireTeam();
    // The field's side of the stair opening.
    const Vector4 near{19.8f, 0.0f, -16.0f, 1.0f};
    CNavCell* cell = nullptr;
    CNavWorld::FindNearestPoint(CNavWorld::Get(), nullptr, &near, nullptr, nullptr, nullptr, nullptr, &cell, nullptr,
                                nullptr, nullptr);
    ASSERT_NE(cell, nullptr);
    ASSERT_TRUE(cell->IsStairPortal());
    const CAIActionHandle handle = PutStackOnTeam(fire, c.options, cell, Vector3{19.2f, 0.0f, -15.2f});
    ASSERT_FALSE(handle.IsNone());
    Frame(33);
    ASSERT_NE(CAIActionManager::Get().Find(handle), nullptr);
    Snapshot snapshot;
    ASSERT_NO_FATAL_FAILURE(TakeSnapshot(snapshot));
    log_.clear();
    ASSERT_NO_FATAL_FAILURE(ReloadSnapshot(snapshot));
    fire = CAIManager::Get().FindTeamByName(kAlpha)->GetFireTeam();
    auto* stack = dynamic_cast<CAITeamStackAction*>(CAIActionManager::Get().Find(handle));
    ASSERT_NE(stack, nullptr) << LogText();
    EXPECT_EQ(stack->state, CAITeamStackAction::kStacked);
    ASSERT_NE(stack->stack_cell, nullptr);
    EXPECT_EQ(stack->stack_cell->Id(), cell->Id());
    EXPECT_EQ(fire->portal_count, 1);
    // Stacked: the lanes are never worked out again, only their time runs.
    const float elapsed = stack->plan.elapsed;
    for (int frame = 0; frame < 10; ++frame) Frame(33);
    EXPECT_EQ(stack->plan.ready, 0u);
    EXPECT_GT(stack->plan.elapsed, elapsed);
    EXPECT_EQ(stack->state, CAITeamStackAction::kStacked);
    EXPECT_TRUE(stack->Finish(c.finish));
    EXPECT_EQ(fire->portal_count, c.recorded ? 0 : 1);
    EXPECT_EQ(fire->stored_mode, c.recorded ? CAITeamCoverPortalAction::kKindPlain : 0u);
    if (c.logged != nullptr) {
      EXPECT_TRUE(Logged(c.logged)) << LogText();
    } else {
      EXPECT_FALSE(Logged("ends its stack")) << LogText();
    }
    EXPECT_TRUE(stack->IsFinished());
    // The team lets the ended stack go.
    Frame(33);
    EXPECT_FALSE(Holds(fire, handle));
    ReturnToShell();
    EXPECT_EQ(CAIActionManager::Get().UsedSlotCount(), 0);
  }
  Quit();
}

}  // namespace
