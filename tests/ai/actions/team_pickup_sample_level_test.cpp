// The team pickup on the sample level "outpost": the carrier's side beside
// the casualty and its tie order, the choice of carrier, the refusals, a
// local plan, the marks a pickup holds and lets go of, and Alpha ordered
// onto a downed soldier through the game messages carrying him off.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ai/actions/ai_action_manager.h"
#include "ai/actions/team_pickup_action.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "ai/carry_planning.h"
#include "ai/actions/sample_delta_team.h"
#include "characters/soldier.h"
#include "core/text/crc_string.h"
#include "rules/score_keeper.h"
#include "world/core.h"
#include "world/game_object.h"
#include "world/world_services.h"

namespace {

constexpr uint32_t kPickupSampleAlpha = CrcStringConst("Alpha");

// The candidates in test order: E, W, N, S.
TEST(CarryCandidateTest, TheNearestUsableCandidateWinsAndTiesGoToTheLaterTested) {
  const Vector3 points[4] = {{1.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, -1.0f}};
  const bool all[4] = {true, true, true, true};
  struct Case {
    const char* what;
    Vector3 carrier;
    bool usable[4];
    int expected;
  };
  const Case cases[] = {
      {"at E", {1.0f, 0.0f, 0.0f}, {true, true, true, true}, 0},
      {"at W", {-1.0f, 0.0f, 0.0f}, {true, true, true, true}, 1},
      {"at N", {0.0f, 0.0f, 1.0f}, {true, true, true, true}, 2},
      {"at S", {0.0f, 0.0f, -1.0f}, {true, true, true, true}, 3},
      // N and S lie equally far from E: S, tested later, wins.
      {"E unusable", {1.0f, 0.0f, 0.0f}, {false, true, true, true}, 3},
      {"E and S unusable", {1.0f, 0.0f, 0.0f}, {false, true, true, false}, 2},
      {"none usable", {0.0f, 0.0f, 0.0f}, {false, false, false, false}, -1},
      // Equal distances: S over N over W over E.
      {"all four tie", {0.0f, 0.0f, 0.0f}, {true, true, true, true}, 3},
      {"N, W and E tie", {0.0f, 0.0f, 0.0f}, {true, true, true, false}, 2},
      {"W and E tie", {0.0f, 0.0f, 0.0f}, {true, true, false, false}, 1},
      {"E alone", {0.0f, 0.0f, 0.0f}, {true, false, false, false}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(AIPickCarryCandidate(points, c.usable, c.carrier), c.expected) << c.what;
  EXPECT_EQ(AIPickCarryCandidate(points, all, Vector3{0.0f, 0.0f, 5.0f}), 2);
}

class TeamPickupSampleLevelTest : public SampleLevelLogTest {
 protected:
  static CAISoldier* Named(const char* name) { return FindSampleSoldierNamed(name); }
  bool Down(CAISoldier* soldier) {
    return DownSampleSoldier(soldier, [this] { Frame(33); });
  }
  // The outpost entered with "soldier_c" of Alpha downed: Alpha and him.
  void EnterWithCasualty(CAITeam*& alpha, CAISoldier*& casualty) {
    StartUp();
    EnterGame("outpost");
    alpha = CAIManager::Get().FindTeamByName(kPickupSampleAlpha);
    casualty = Named("soldier_c");
    ASSERT_NE(alpha, nullptr);
    ASSERT_NE(casualty, nullptr);
    ASSERT_TRUE(Down(casualty));
  }
  static int32_t Aided(const CAISoldier* soldier) {
    return CScoreKeeper::Get().GetStat(kStatSoldiersAided, soldier->core->GetFaction());
  }
  static CAITarget TargetOn(const CAISoldier* casualty, bool local) {
    CAITarget target;
    target.Reset();
    target.object = casualty->GetUnit();
    target.point = casualty->GetPosition();
    if (local) target.flags |= kTargetLocal;
    return target;
  }
};

TEST_F(TeamPickupSampleLevelTest, TheCarrierTakesTheSideHeStandsAtAndApproachesWithinTheRing) {
  CAITeam* alpha = nullptr;
  CAISoldier* casualty = nullptr;
  ASSERT_NO_FATAL_FAILURE(EnterWithCasualty(alpha, casualty));
  CGameObject* carrier_unit = alpha->FindCarrier(-1, false);
  CAISoldier* carrier = GetUnitAISoldier(carrier_unit);
  ASSERT_NE(carrier, nullptr);
  EXPECT_GE(carrier->fire_team_slot, 1);
  EXPECT_LE(carrier->fire_team_slot, 4);
  // No member carries: nobody to put a soldier down.
  EXPECT_EQ(alpha->FindCarrier(-1, true), nullptr);
  // An index past the buddy teams names no group.
  EXPECT_EQ(alpha->FindCarrier(2, false), nullptr);

  // The carrier set down on each side's point gets that side.
  const Vector3 position = casualty->GetPosition();
  const Vector3 neck = casualty->SoldierCharacter()->GetNeckPosition();
  float ux = neck.x - position.x, uz = neck.z - position.z;
  const float length = std::sqrt(ux * ux + uz * uz);
  ASSERT_GT(length, 0.0f);
  ux /= length;
  uz /= length;
  const Vector3 w = casualty->GetBodyPosition();
  struct Side {
    int32_t side;
    float along_s;
    float along_u;
  };
  const Side sides[] = {{kCarrySideE, kCarryOffsetE, 0.0f},
                        {kCarrySideW, kCarryOffsetW, 0.0f},
                        {kCarrySideN, 0.0f, kCarryOffsetN},
                        {kCarrySideS, 0.0f, kCarryOffsetS}};
  int matched = 0;
  for (const Side& side : sides) {
    const Vector3 at{w.x - uz * side.along_s + ux * side.along_u, w.y, w.z + ux * side.along_s + uz * side.along_u};
    carrier->SoldierCharacter()->SetPositionAndHeading(at);
    Vector3 point = w;
    int32_t found = -1;
    AIFindCarryApproachPoint(carrier, casualty, point, found);
    // A side whose point lies off the navigation mesh or near a wall is not
    // usable there; any usable one is the carrier's own.
    if (found == side.side) {
      ++matched;
      EXPECT_NEAR(point.x, at.x, 1e-4f);
      EXPECT_NEAR(point.z, at.z, 1e-4f);
    }
  }
  EXPECT_GE(matched, 1) << LogText();

  // The ring: the carrier's slot at the approach point, facing the casualty;
  // a local plan for an unmoved pair reuses the answer.
  CAIFormation ring;
  int32_t side = 0;
  AIPlanCarryFormation(alpha, -1, false, w, ring, side, casualty, carrier);
  EXPECT_EQ(ring.kind, kFormationRing);
  const int k = carrier->order_word;
  ASSERT_LT(k, CAIFormation::kSlots);
  EXPECT_EQ(ring.active[k], 1);
  Vector3 first = ring.SlotPoint(k);
  Vector3 approach = w;
  int32_t approach_side = side;
  AIFindCarryApproachPoint(carrier, casualty, approach, approach_side);
  EXPECT_NEAR(first.x, approach.x, 1e-4f);
  EXPECT_NEAR(first.z, approach.z, 1e-4f);
  EXPECT_EQ(side, approach_side);
  CAIFormation again;
  int32_t side_again = -1;
  AIPlanCarryFormation(alpha, -1, true, w, again, side_again, casualty, carrier);
  EXPECT_EQ(side_again, side);
  EXPECT_NEAR(again.SlotPoint(k).x, first.x, 1e-4f);
  ReturnToShell();
  Quit();
}

TEST_F(TeamPickupSampleLevelTest, RefusalsALocalPlanAndTheMarksAPickupHoldsAndLetsGo) {
  StartUp();
  EnterGame("outpost");
  CAIManager& ai = CAIManager::Get();
  CAIActionManager& table = CAIActionManager::Get();
  CAITeam* alpha = ai.FindTeamByName(kPickupSampleAlpha);
  CAISoldier* casualty = Named("soldier_c");
  ASSERT_NE(alpha, nullptr);
  ASSERT_NE(casualty, nullptr);

  // Not down yet: refused.
  {
    CAITeamPickupActionRequest request(alpha, TargetOn(casualty, false), 0);
    EXPECT_TRUE(CAITeamPickupAction::Queue(request).IsNone());
  }
  ASSERT_TRUE(Down(casualty));
  // A buddy-team index a peer cannot mean: refused.
  for (const int32_t index : {-2, 2, 77}) {
    CAITarget target = TargetOn(casualty, false);
    target.index = index;
    CAITeamPickupActionRequest request(alpha, target, 0);
    EXPECT_TRUE(CAITeamPickupAction::Queue(request).IsNone()) << index;
  }
  // Nobody carries: a drop is refused.
  {
    CAITeamPickupActionRequest request(alpha, TargetOn(casualty, false), CAITeamPickupActionRequest::kDropMode);
    EXPECT_TRUE(CAITeamPickupAction::Queue(request).IsNone());
  }

  // A local request plans and is over at once; it changes nothing.
  const int32_t aided = Aided(casualty);
  const int32_t running = alpha->running_count;
  {
    CAITeamPickupActionRequest request(alpha, TargetOn(casualty, true), 0);
    const CAIActionHandle handle = CAITeamPickupAction::Queue(request);
    ASSERT_FALSE(handle.IsNone());
    auto* action = static_cast<CAITeamPickupAction*>(table.Find(handle));
    ASSERT_NE(action, nullptr);
    EXPECT_TRUE(action->IsFinished());
    EXPECT_TRUE(action->IsLocal());
    EXPECT_EQ(action->GetFormation()->kind, kFormationRing);
    EXPECT_EQ(casualty->flag_a & kSoldierCarried, 0u);
    EXPECT_EQ(Aided(casualty), aided);
    EXPECT_EQ(alpha->running_count, running);
    table.Discard(handle);
  }

  // A real request holds the marks; cut short, it lets them all go.
  CAITeamPickupActionRequest request(alpha, TargetOn(casualty, false), 0);
  const CAIActionHandle handle = CAITeamPickupAction::Queue(request);
  ASSERT_FALSE(handle.IsNone());
  auto* action = static_cast<CAITeamPickupAction*>(table.Find(handle));
  ASSERT_NE(action, nullptr);
  CAISoldier* carrier = action->Carrier();
  ASSERT_NE(carrier, nullptr);
  EXPECT_NE(casualty->flag_a & kSoldierCarried, 0u);
  EXPECT_EQ(casualty->CharacterHealthState(), 3);
  EXPECT_EQ(Aided(casualty), aided + 1);
  EXPECT_EQ(alpha->running_count, running + 1);
  EXPECT_NE(carrier->flag_a & CAITeamPickupAction::kCarrierHeld, 0u);
  // The casualty is carried already: a second team order on him is refused.
  {
    CAITeamPickupActionRequest second(alpha, TargetOn(casualty, false), 0);
    EXPECT_TRUE(CAITeamPickupAction::Queue(second).IsNone());
  }
  // The carrier has him on his shoulders when the team is gone.
  carrier->SetCarriedUnit(casualty->GetUnit());
  carrier->flag_a |= CAITeamPickupAction::kCarrierMarks;
  action->owner_team = 0xFFFFFFFFu;
  action->Finish(kFinishInterrupted);
  EXPECT_EQ(casualty->flag_a & kSoldierCarried, 0u);
  EXPECT_EQ(casualty->CharacterHealthState(), 2);
  EXPECT_EQ(Aided(casualty), aided);
  EXPECT_EQ(carrier->flag_a & CAITeamPickupAction::kCarrierMarks, 0u);
  EXPECT_NE(carrier->flag_b & CAITeamPickupAction::kCarrierFreeB, 0u);
  EXPECT_FALSE(carrier->IsCarrying());
  EXPECT_EQ(carrier->SoldierCharacter()->CarriedSoldier(), nullptr);
  // The team's count is left alone for a team that is gone; a second finish
  // undoes nothing again.
  EXPECT_EQ(alpha->running_count, running + 1);
  action->Finish(kFinishInterrupted);
  EXPECT_EQ(Aided(casualty), aided);
  alpha->running_count = running;
  table.Discard(handle);
  ReturnToShell();
  Quit();
}

TEST_F(TeamPickupSampleLevelTest, AlphaOrderedOntoADownedSoldierCarriesHimOff) {
  CAITeam* alpha = nullptr;
  CAISoldier* casualty = nullptr;
  ASSERT_NO_FATAL_FAILURE(EnterWithCasualty(alpha, casualty));
  ASSERT_TRUE(ExecuteConsoleCommand("AI.Recover Alpha soldier_c"));
  CAISoldier* carrier = nullptr;
  for (int frame = 0; frame < 900 && carrier == nullptr; ++frame) {
    Frame(33);
    alpha->ForEachMemberSoldier([&](CAIActor* actor) {
      auto* member = static_cast<CAISoldier*>(actor);
      if (member->linked_object == casualty->GetUnit() && alpha->FindTeamPickupAction() == nullptr) carrier = member;
    });
  }
  ASSERT_NE(carrier, nullptr) << LogText();
  EXPECT_NE(casualty->flag_a & kSoldierCarried, 0u);
  EXPECT_EQ(casualty->CharacterHealthState(), 3);
  EXPECT_EQ(carrier->SoldierCharacter()->CarriedSoldier(), casualty->SoldierCharacter());
  EXPECT_EQ(carrier->flag_a & CAITeamPickupAction::kCarrierMarks, 0u);
  EXPECT_GT(Logged("pickup: team"), 0u);
  EXPECT_GT(Logged("lifts casualty"), 0u);
  EXPECT_EQ(Logged("stand-in: CAITeamPickupAction"), 0u);
  ReturnToShell();
  Quit();
}

}  // namespace
