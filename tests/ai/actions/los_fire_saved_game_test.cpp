// The line-of-sight and fire variants saved as the player saves the game and
// started again from that saved game as the program starts one: a soldier
// walking to a spot he sees a point from, a smart fire order waiting on its
// cover and fire, a team moving to cover the window an enemy stands at, a
// team clearing the area shots came into, two buddy teams changing
// places and a team taking its places round a wall's corner before it
// bounds past it.
// Each action comes back with its decisions, and the run goes on frame for
// frame as the run that was never saved did: the same game time and the
// same values the consoles compare.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ai/actions/buddy_team_swap_action.h"
#include "ai/actions/clear_area_actions.h"
#include "ai/actions/sample_delta_team.h"
#include "ai/actions/segment_probe.h"
#include "ai/actions/soldier_actions.h"
#include "ai/actions/team_actions.h"
#include "ai/actions/team_cover_window_action.h"
#include "ai/actions/team_pre_bound_action.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "app/saved_game_resume.h"
#include "core/text/crc_string.h"
#include "net/game_order_messages.h"
#include "world/core.h"

namespace {

class LOSFireSavedGameTest : public SavedGameResumeTest<SampleDeltaTeamTest> {
 protected:
  template <class Action>
  static Action* Find(const CAIActionHandle& handle) {
    return dynamic_cast<Action*>(CAIActionManager::Get().Find(handle));
  }
  // Steps frames until `done()` (at most `limit`); true when it came.
  template <class Done>
  bool RunUntil(Done done, int limit) {
    for (int frame = 0; frame < limit; ++frame) {
      if (done()) return true;
      Frame(33);
    }
    return done();
  }
};

// Alpha on "range" stands in a line from (-5, 0, -10) (slot 1) west to
// (-8, 0, -10) (slot 4). The westernmost is to see a point due east along
// the line: his team-mates stand in front of him, so he searches a spot
// round it and walks there. Saved mid-walk.
TEST_F(LOSFireSavedGameTest, ALineOfSightWalkGoesOnInStepFromTheSavedGame) {
  StartUp();
  EnterGame("range");
  Frame(33);
  CAISoldier* walker = AlphaMember(4);
  ASSERT_NE(walker, nullptr);
  const Vector3 east{10.0f, 1.5f, -10.0f};
  CAISoldierGetLOSActionRequest request(walker, east, nullptr, east, CAIActionHandle::None(), nullptr, 0.0f,
                                        nullptr, nullptr, 0, -1.5f, nullptr, CAISoldierGetLOSAction::kMayMove);
  const CAIActionHandle sight = CAISoldierGetLOSAction::Queue(request);
  walker->AddAction(sight, kChannelKindCode, nullptr, false);
  ASSERT_TRUE(RunUntil(
      [&] {
        const auto* action = Find<CAISoldierGetLOSAction>(sight);
        return action == nullptr || action->phase != CAISoldierGetLOSAction::kWaiting;
      },
      10));
  Frame(33);
  const auto* walking = Find<CAISoldierGetLOSAction>(sight);
  ASSERT_NE(walking, nullptr);
  ASSERT_FALSE(walking->IsFinished()) << LogText();
  ASSERT_FALSE(walking->move_action.IsNone()) << "no spot was searched\n" << LogText();
  const uint32_t stance = walking->stance_code;
  const Vector3 facing = walking->facing;
  const Vector3 start = walker->GetPosition();

  SaveAndResumeInStep("range", 90, [&] {
    const auto* read = Find<CAISoldierGetLOSAction>(sight);
    ASSERT_NE(read, nullptr) << LogText();
    EXPECT_EQ(read->phase, CAISoldierGetLOSAction::kDecidedPhase);
    EXPECT_EQ(read->stance_code, stance);
    EXPECT_EQ(read->facing.x, facing.x);
    EXPECT_EQ(read->facing.z, facing.z);
    EXPECT_FALSE(read->move_action.IsNone());
  });
  // He walked on toward his spot after the read (the level's objects are
  // the saved game's now).
  walker = AlphaMember(4);
  ASSERT_NE(walker, nullptr);
  EXPECT_GT(Flat(walker->GetPosition(), start), 0.5f) << LogText();
  ReturnToShell();
  Quit();
}

// The player's smart fire order from behind the range's low wall (see
// QueueSmartFireBehindTheLowWall): he takes cover there before he fires.
// Saved while the order waits on its cover and fire children.
TEST_F(LOSFireSavedGameTest, ASmartFireFromCoverGoesOnInStepFromTheSavedGame) {
  StartUp();
  EnterGame("range");
  Frame(33);
  CAISoldier* shooter = AlphaMember(1);
  ASSERT_NE(shooter, nullptr);
  log_.clear();
  const CAIActionHandle smart = QueueSmartFireBehindTheLowWall(shooter);
  ASSERT_FALSE(smart.IsNone());
  Frame(33);
  const auto* running = Find<CAISoldierSmartFireAction>(smart);
  ASSERT_NE(running, nullptr) << LogText();
  ASSERT_FALSE(running->IsFinished()) << LogText();
  // Cover behind the low wall: variant A or B, the take-cover child held.
  ASSERT_NE(running->cover_state, 0u) << LogText();
  ASSERT_FALSE(running->cover_action.IsNone()) << LogText();
  EXPECT_NE(running->variant, CAISoldierSmartFireAction::kVariantC);
  Frame(33);
  Frame(33);
  ASSERT_NE(Find<CAISoldierSmartFireAction>(smart), nullptr);
  const uint32_t cover_state = running->cover_state;
  const CAIActionHandle cover = running->cover_action;

  SaveAndResumeInStep("range", 90, [&] {
    const auto* read = Find<CAISoldierSmartFireAction>(smart);
    ASSERT_NE(read, nullptr) << LogText();
    EXPECT_EQ(read->cover_state, cover_state);
    EXPECT_EQ(read->cover_action.slot, cover.slot);
    EXPECT_EQ(read->cover_action.id, cover.id);
  });
  ReturnToShell();
  Quit();
}

// The player's team fire order on "range" at the enemy standing at the hut's
// window: Alpha splits, its slot-3 man takes the point and covers the window
// and fires through it once his team has moved to the opening. Saved while
// the team moves there.
TEST_F(LOSFireSavedGameTest, ATeamCoveringTheWindowGoesOnInStepFromTheSavedGame) {
  StartUp();
  EnterGame("range");
  Frame(33);
  CAISoldier* enemy = FindSampleSoldierNamed("enemy_window");
  ASSERT_NE(enemy, nullptr);
  CAITeam* alpha = CAIManager::Get().FindTeamByName(CrcStringConst("Alpha"));
  ASSERT_NE(alpha, nullptr);
  CCore* core = enemy->core;
  ASSERT_NE(core, nullptr);
  FireOrderMessage message;
  message.typeId = FireOrderMessageType().Id();
  message.request.suppress = 1;
  message.request.word = 1;
  message.request.team_handle = CActorHandle::FromActor(alpha);
  message.request.buddy = -1;
  message.request.station_core = core;
  const Vector3 window = enemy->GetPosition();
  message.request.targets[0].position = Vector3{window.x, 1.5f, window.z};
  message.request.targets[0].direction = Vector3{0.0f, 0.0f, 1.0f};
  log_.clear();
  ASSERT_EQ(CAIManager::Get().OnFireOrder(message), 3) << LogText();
  const CAIActionHandle cover = CAIManager::Get().last_fire_order.action;
  const auto* covering = Find<CAITeamCoverWindowAction>(cover);
  ASSERT_NE(covering, nullptr) << "no window cover\n" << LogText();
  for (int frame = 0; frame < 10; ++frame) Frame(33);
  ASSERT_NE(Find<CAITeamCoverWindowAction>(cover), nullptr);
  ASSERT_FALSE(covering->IsSettled()) << LogText();
  ASSERT_FALSE(covering->move_action.IsNone()) << LogText();
  const uint32_t state = covering->state;

  SaveAndResumeInStep("range", 120, [&] {
    const auto* read = Find<CAITeamCoverWindowAction>(cover);
    ASSERT_NE(read, nullptr) << LogText();
    EXPECT_EQ(read->state, state);
    EXPECT_FALSE(read->move_action.IsNone());
  });
  ReturnToShell();
  Quit();
}

// Shots came in round Alpha on "range" (slots 1 to 4 from (-5, 0, -10) west to
// (-8, 0, -10)): the team clears a 6 m by 3 m box about its middle, each
// member walking to a point beyond one of its sides. Saved while the members
// walk out.
TEST_F(LOSFireSavedGameTest, AClearAreaGoesOnInStepFromTheSavedGame) {
  StartUp();
  EnterGame("range");
  Frame(33);
  CAITeam* alpha = CAIManager::Get().FindTeamByName(CrcStringConst("Alpha"));
  ASSERT_NE(alpha, nullptr);
  Vector3 middle{0.0f, 0.0f, 0.0f};
  int members = 0;
  alpha->ForEachMemberSoldier([&](CAIActor* member) {
    const Vector3 at = static_cast<CAISoldier*>(member)->GetPosition();
    middle = Vector3{middle.x + at.x, 0.0f, middle.z + at.z};
    ++members;
  });
  ASSERT_GT(members, 1);
  CAITeamClearAreaActionRequest request(alpha);
  for (int i = 0; i < 16; ++i) request.area.m[i] = i % 5 == 0 ? 1.0f : 0.0f;
  request.area.m[12] = middle.x / static_cast<float>(members);
  request.area.m[13] = 0.0f;
  request.area.m[14] = middle.z / static_cast<float>(members);
  request.point = Vector3{3.0f, 0.0f, 1.5f};
  log_.clear();
  const CAIActionHandle clear = CAITeamClearAreaAction::Queue(request);
  ASSERT_FALSE(clear.IsNone());
  alpha->AddAction(clear, kChannelKindCode, nullptr, false);
  for (int frame = 0; frame < 10; ++frame) Frame(33);
  const auto* clearing = Find<CAITeamClearAreaAction>(clear);
  ASSERT_NE(clearing, nullptr) << LogText();
  ASSERT_FALSE(clearing->IsFinished()) << LogText();
  // The members' own actions, each with the exit point it chose.
  struct Exit {
    CAIActionHandle handle;
    Vector3 point;
  };
  std::vector<Exit> exits;
  for (const CAIActionHandle& child : clearing->children) {
    const auto* soldier = Find<CAISoldierClearAreaAction>(child);
    if (soldier != nullptr && !soldier->IsFinished()) exits.push_back(Exit{child, soldier->exit_point});
  }
  ASSERT_FALSE(exits.empty()) << "no member walks out\n" << LogText();
  const AIClearAreaBox box(request);
  for (const Exit& exit : exits) EXPECT_TRUE(box.IsOutside(exit.point));

  SaveAndResumeInStep("range", 90, [&] {
    const auto* read = Find<CAITeamClearAreaAction>(clear);
    ASSERT_NE(read, nullptr) << LogText();
    EXPECT_FALSE(read->IsFinished());
    for (const Exit& exit : exits) {
      const auto* soldier = Find<CAISoldierClearAreaAction>(exit.handle);
      ASSERT_NE(soldier, nullptr) << LogText();
      EXPECT_EQ(soldier->exit_point.x, exit.point.x);
      EXPECT_EQ(soldier->exit_point.z, exit.point.z);
    }
  });
  ReturnToShell();
  Quit();
}

// Alpha on "range" swaps its buddy teams: the swap splits the whole team,
// marks each point man's spot and orders each buddy team to the other's.
// Saved while the buddy teams' orders run.
TEST_F(LOSFireSavedGameTest, ABuddyTeamSwapGoesOnInStepFromTheSavedGame) {
  StartUp();
  EnterGame("range");
  Frame(33);
  CAITeam* alpha = CAIManager::Get().FindTeamByName(CrcStringConst("Alpha"));
  ASSERT_NE(alpha, nullptr);
  ASSERT_EQ(alpha->team_flags & kTeamSplit, 0u);
  CAITarget goal;
  goal.Reset();
  goal.index = 0;
  CAIBuddyTeamSwapActionRequest request(alpha, CActorHandle::FromActor(alpha), 1, goal);
  log_.clear();
  const CAIActionHandle swap = CAIBuddyTeamSwapAction::Queue(request);
  ASSERT_FALSE(swap.IsNone());
  alpha->AddAction(swap, kChannelKindCode, nullptr, false);
  Frame(33);
  // The swap gives its orders as it starts and ends.
  const auto* swapped = Find<CAIBuddyTeamSwapAction>(swap);
  ASSERT_TRUE(swapped == nullptr || swapped->IsFinished()) << LogText();
  ASSERT_NE(alpha->team_flags & kTeamSplit, 0u) << LogText();
  ASSERT_NE(alpha->buddy_teams[0], nullptr);
  ASSERT_NE(alpha->buddy_teams[1], nullptr);
  for (int frame = 0; frame < 5; ++frame) Frame(33);
  // Both buddy teams are on their way.
  std::vector<CAIActionHandle> moves;
  for (CAITeam* buddy : {alpha->buddy_teams[0], alpha->buddy_teams[1]}) {
    for (int list = 0; list < CAIActor::kListCount; ++list) {
      for (const CAIActionHandle& handle : buddy->List(list)) {
        const CAIAction* action = CAIActionManager::Get().Find(handle);
        if (action != nullptr && !action->IsFinished()) moves.push_back(handle);
      }
    }
  }
  ASSERT_GE(moves.size(), 2u) << LogText();
  SaveAndResumeInStep("range", 90, [&] {
    CAITeam* read = CAIManager::Get().FindTeamByName(CrcStringConst("Alpha"));
    ASSERT_NE(read, nullptr);
    EXPECT_NE(read->team_flags & kTeamSplit, 0u);
    for (const CAIActionHandle& handle : moves) {
      const CAIAction* move = CAIActionManager::Get().Find(handle);
      ASSERT_NE(move, nullptr) << LogText();
      EXPECT_FALSE(move->IsFinished());
    }
  });
  ReturnToShell();
  Quit();
}

// The player's bounding move on "outpost" for Delta standing south of the
// west room's wall (see PlaceInYard), toward a point ahead along the wall
// past its corner (the move order's bounding mode): the team first takes its places round the corner, its
// buddy teams each moving to a spot there. Saved while they move.
TEST_F(LOSFireSavedGameTest, ATeamTakingItsPlacesRoundACornerGoesOnInStepFromTheSavedGame) {
  CAITeam* team = EnterOutpostWithTeamInYard();
  ASSERT_NE(team, nullptr);
  Frame(33);
  AICornerEdge edge;
  Vector3 along;
  Vector3 side;
  ASSERT_TRUE(AIPreBoundCorner(team, edge, along, side)) << "no wall end at the leading soldier";
  // The bounding move as the team's move order gives it (the order's
  // message is dropped while the yard's guard sees a member).
  CAITarget target = SampleBoundingMoveAhead(team, along);
  log_.clear();
  ASSERT_TRUE(CAIManager::Get().ExecuteMoveOrder(CActorHandle::FromActor(team), target)) << LogText();
  ASSERT_EQ(Logged("pre-bound step on channel"), 1u) << LogText();
  CAITeamPreBoundAction* bounding = nullptr;
  for (int list = 0; list < CAIActor::kListCount && bounding == nullptr; ++list) {
    for (const CAIActionHandle& handle : team->List(list)) {
      if (auto* found = Find<CAITeamPreBoundAction>(handle)) bounding = found;
    }
  }
  ASSERT_NE(bounding, nullptr) << LogText();
  const CAIActionHandle pre_bound = bounding->GetHandle();
  for (int frame = 0; frame < 5; ++frame) Frame(33);
  bounding = Find<CAITeamPreBoundAction>(pre_bound);
  ASSERT_NE(bounding, nullptr) << LogText();
  ASSERT_FALSE(bounding->IsFinished()) << LogText();
  ASSERT_NE(team->team_flags & kTeamSplit, 0u) << LogText();
  // The buddy-team moves to the spots round the corner, under the step.
  std::vector<CAIActionHandle> moves;
  for (const CAIActionHandle& child : bounding->children) {
    const CAIAction* move = CAIActionManager::Get().Find(child);
    if (move != nullptr && !move->IsFinished()) moves.push_back(child);
  }
  ASSERT_FALSE(moves.empty()) << LogText();

  SaveAndResumeInStep("outpost", 90, [&] {
    const auto* read = Find<CAITeamPreBoundAction>(pre_bound);
    ASSERT_NE(read, nullptr) << LogText();
    EXPECT_FALSE(read->IsFinished());
    CAITeam* delta = CAIManager::Get().FindTeamByName(kSampleDelta);
    ASSERT_NE(delta, nullptr);
    EXPECT_NE(delta->team_flags & kTeamSplit, 0u);
    for (const CAIActionHandle& handle : moves) {
      const CAIAction* move = CAIActionManager::Get().Find(handle);
      ASSERT_NE(move, nullptr) << LogText();
      EXPECT_FALSE(move->IsFinished());
      EXPECT_EQ(move->parent, pre_bound);
    }
  });
  ReturnToShell();
  Quit();
}

}  // namespace
