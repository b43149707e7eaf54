// A corner-fire record (game message kind 38, the unit's network id and a
// horizontal direction) sent from the debug console on the sample level
// "outpost": aimed past the west end of the west room's south wall, the
// soldier standing by that end takes the corner pose toward it; aimed
// along the open yard there is no corner to lean round.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ai/actions/ai_action_manager.h"
#include "ai/actions/sample_delta_team.h"
#include "ai/actions/soldier_actions.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "core/debug/console.h"
#include "hud/hud_controller.h"
#include "hud/hud_state_machine.h"
#include "hud/precision_side.h"
#include "input/order_cursors.h"
#include "net/net_object_ids.h"

namespace {

class CornerFireSampleLevelTest : public SampleDeltaTeamTest {
 protected:
  // The outpost with the team quiet in the yard, five frames on: its slot-4
  // soldier, by the west end of the west room's south wall (null when the
  // team or he is missing).
  CAISoldier* EnterWithTheWestEndSoldier() {
    CAITeam* team = EnterOutpostWithTeamInYard();
    if (team == nullptr) return nullptr;
    QuietenSenses(team);
    CAISoldier* soldier = team->FindMemberBySlot(4, false);
    for (int i = 0; i < 5; ++i) Frame(33);
    return soldier;
  }
  static std::string CornerRecord(const CAISoldier* soldier, float dx, float dz) {
    return "Net.Send 38 " + std::to_string(CNetObjectIds::Get().NetIdOf(soldier)) + " " + std::to_string(dx) +
           " 0.0 " + std::to_string(dz);
  }
};

TEST_F(CornerFireSampleLevelTest, AKind38DirectionPastAWallEndGivesTheCornerPoseTowardIt) {
  CAISoldier* soldier = EnterWithTheWestEndSoldier();
  ASSERT_NE(soldier, nullptr);
  ASSERT_NE(CNetObjectIds::Get().NetIdOf(soldier), kNoNetworkId);

  // Along the open yard, westward: no corner.
  log_.clear();
  ASSERT_TRUE(ExecuteConsoleCommand(CornerRecord(soldier, -1.0f, 0.0f).c_str()));
  for (int i = 0; i < 40; ++i) Frame(33);
  EXPECT_EQ(Logged("handled by CAIManager::OnCornerFire"), 1u) << LogText();
  EXPECT_EQ(Logged("corner fire: answer 3 (no corner)"), 1u) << LogText();
  EXPECT_EQ(FirstAction<CAISoldierFireAction>(soldier), nullptr);

  // North-west, past the wall's west end at (-8, 4).
  log_.clear();
  ASSERT_TRUE(ExecuteConsoleCommand(CornerRecord(soldier, -0.6f, 0.8f).c_str()));
  for (int i = 0; i < 40; ++i) Frame(33);
  EXPECT_EQ(Logged("corner fire: answer 3 (corner fire queued)"), 1u) << LogText();
  auto* fire = FirstAction<CAISoldierFireAction>(soldier);
  ASSERT_NE(fire, nullptr) << LogText();
  EXPECT_EQ(fire->GetRequest().kind, CAISoldierFireActionRequest::kCorner);
  ASSERT_NE(fire->GetRequest().corner_cell, nullptr);
  // The aim lies toward the direction sent.
  const Vector3 from = fire->GetRequest().stand_point;
  const Vector3 aim = fire->GetRequest().aim_point;
  EXPECT_LT(aim.x, from.x);
  EXPECT_GT(aim.z, from.z);
  ReturnToShell();
  Quit();
}

// The precision view's side: a soldier in a middle place of his team
// (order word 2 or 3) south of the west room's south wall, looking north
// out past it, mirrors the view's sideways offset where the wall's nearest
// part is met at its start (by (-5, 2.8)) and keeps it at its west end (by
// (-7, 2.8)); looking along the wall, from another place, or away from
// the wall (no usable edge by (0, 2.8)) the view keeps its own side.
TEST_F(CornerFireSampleLevelTest, ThePrecisionViewMirrorsItsSideOnlyWhereTheWallsStartIsMet) {
  CAISoldier* soldier = EnterWithTheWestEndSoldier();
  ASSERT_NE(soldier, nullptr);
  const Vector3 north{-0.6f, 0.0f, 0.8f};
  const Vector3 along{-1.0f, 0.0f, 0.0f};
  const Vector3 at_start{-5.0f, 0.0f, 2.8f};
  const Vector3 at_end{-7.0f, 0.0f, 2.8f};
  const Vector3 open{0.0f, 0.0f, 2.8f};
  const uint16_t kept = soldier->order_word;
  const struct Case {
    Vector3 stand;
    uint16_t order_word;
    Vector3 forward;
    bool mirrored;
  } cases[] = {
      {at_start, 2, north, true},  {at_start, 3, north, true},  {at_start, 0, north, false},
      {at_start, 1, north, false}, {at_start, 4, north, false}, {at_start, 2, along, false},
      {at_end, 2, north, false},   {at_end, 3, north, false},   {open, 2, north, false},
  };
  for (const Case& c : cases) {
    PlaceSampleSoldier(soldier, c.stand);
    soldier->order_word = c.order_word;
    EXPECT_EQ(PrecisionViewMirrorsSide(*soldier, c.forward), c.mirrored)
        << "at " << c.stand.x << ", order word " << c.order_word << ", forward " << c.forward.x << " "
        << c.forward.z;
  }
  soldier->order_word = kept;
  ReturnToShell();
  Quit();
}

// The grenade cursor of the soldier by the wall's west end, turned to aim
// north-west past the end: the aim it sends each turn (kind 38, a
// direction) gives him the corner pose toward it, as the console's record
// does, and only once (the next turns' aims find him at the corner already).
TEST_F(CornerFireSampleLevelTest, TheGrenadeCursorAimedPastTheWallEndGivesTheCornerPoseTowardTheThrow) {
  CAISoldier* soldier = EnterWithTheWestEndSoldier();
  ASSERT_NE(soldier, nullptr);
  ASSERT_NE(soldier->core, nullptr);
  CHUDController::Get().SetControlledUnit(soldier->core, 0, false, false, true);
  ASSERT_EQ(CHUDController::Get().ControlledUnit(), soldier->core);
  CHUDStateMachine& machine = CHUDStateMachine::Get();
  CGrenadeCursor& cursor = CGrenadeCursor::Get();
  machine.SetState(&machine.grenade, false);
  ASSERT_EQ(cursor.active, 1) << LogText();
  ASSERT_EQ(cursor.thrower_actor, soldier);
  cursor.SetYaw(std::atan2(0.8f, -0.6f));
  log_.clear();
  for (int i = 0; i < 40; ++i) Frame(33);
  EXPECT_GE(Logged("order grenade aim: kind 38 appended"), 2u) << LogText();
  EXPECT_EQ(Logged("corner fire: answer 3 (corner fire queued)"), 1u) << LogText();
  EXPECT_GE(Logged("corner fire: answer 3 (already at the corner)"), 1u) << LogText();
  auto* fire = FirstAction<CAISoldierFireAction>(soldier);
  ASSERT_NE(fire, nullptr) << LogText();
  EXPECT_EQ(fire->GetRequest().kind, CAISoldierFireActionRequest::kCorner);
  ASSERT_NE(fire->GetRequest().corner_cell, nullptr);
  // The corner aim lies toward the throw: west and north of where he stands.
  EXPECT_LT(fire->GetRequest().aim_point.x, fire->GetRequest().stand_point.x);
  EXPECT_GT(fire->GetRequest().aim_point.z, fire->GetRequest().stand_point.z);
  EXPECT_GE(cursor.path_count, 2);
  machine.SetInactive();
  EXPECT_EQ(cursor.active, 0);
  ReturnToShell();
  Quit();
}

}  // namespace
