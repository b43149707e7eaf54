// The team's climb of a staircase on a small level of three regions: a
// floor, a staircase and the floor above. The stair point across the
// staircase and its guards, which way the stairs go, the ground query of
// the soldier on the stairs, the stair region's reservation (nearer than
// 10.0 only, another team's hold, the release whatever became of the team),
// the breaches' once-only bits and the saved form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/actions/segment_probe.h"
#include "ai/actions/team_actions.h"
#include "ai/ai_ground_query.h"
#include "ai/ai_squad.h"
#include "ai/ai_team.h"
#include "ai/ai_test_support.h"
#include "ai/ai_tuning.h"
#include "ai/nav/nav_cell.h"
#include "ai/nav/nav_cell_file.h"
#include "ai/nav/nav_region.h"
#include "ai/nav/nav_world.h"
#include "content/nav_source.h"
#include "core/serial/bit_buffer.h"
#include "core/text/crc_string.h"

namespace {

// Lower (height 0, x 0..10) opens at x = 10, z 4..6 onto the staircase
// (x 10..14), which opens at x = 14 onto Upper (height 3, indoor). Both
// floors mark their opening as a stair portal (0x100 and 0x80, no passage
// bit).
constexpr const char* kStairLevel = R"(
region Lower height 0
  corner 0 0
  corner 10 0
  corner 10 4 flags 0x180
  corner 10 6
  corner 10 10
  corner 0 10
end
region Stairs height 1.5
  corner 10 4
  corner 14 4
  corner 14 6
  corner 10 6
end
region Upper height 3 flags 0x2
  corner 14 0
  corner 24 0
  corner 24 10
  corner 14 10
  corner 14 6 flags 0x180
  corner 14 4
end
)";

constexpr uint32_t kStairsAlpha = CrcStringConst("Alpha");
constexpr uint32_t kStairsBravo = CrcStringConst("Bravo");

class TeamClimbStairsTest : public AITest {
 protected:
  void SetUp() override {
    AITest::SetUp();
    CNavWorld::Reset(CNavWorld::Get());
    CAITuning::Get().SetDefaults();
    CAITuning::Get().PostProcess();
    std::vector<uint8_t> bytes;
    std::vector<NavOutlineSource> outlines;
    std::string error;
    ASSERT_TRUE(CompileNavSource(kStairLevel, "stairs", &bytes, &outlines, &error)) << error;
    ASSERT_EQ(CNavWorld::Get()->LoadCellFileFromMemory(bytes.data(), bytes.size()), CNavWorld::kLoaded);
    CNavWorld::BuildLevelData(CNavWorld::Get());
  }
  void TearDown() override {
    AITest::TearDown();
    CNavWorld::Reset(CNavWorld::Get());
  }

  static CNavRegion* Region(const char* name) {
    return CNavWorld::FindRegionById(CNavWorld::Get(), CrcString(0, name));
  }
  // The region's cell from (x0, z0) to (x1, z1).
  static CNavCell* CellFrom(const char* region, float x0, float z0, float x1, float z1) {
    CNavRegion* r = Region(region);
    for (int i = 0; i < r->GetCellCount(); ++i) {
      CNavCell* c = r->GetCell(i);
      if (c->A().x == x0 && c->A().z == z0 && c->B().x == x1 && c->B().z == z1) return c;
    }
    return nullptr;
  }
  static CNavCell* LowerOpening() { return CellFrom("Lower", 10, 4, 10, 6); }
  static CNavCell* UpperOpening() { return CellFrom("Upper", 14, 6, 14, 4); }

  // A climb of the team from the cell, initialised but not started (its
  // stair edge and point worked out as Start does).
  CAITeamClimbStairsAction* Climb(CAITeam* team, CNavCell* cell, uint32_t goal_flags = 0) {
    CAITarget goal;
    goal.Reset();
    goal.cell = cell;
    goal.point = Vector3{10, 0, 5};
    goal.flags |= goal_flags;
    CAITeamClimbStairsActionRequest request(team, goal, false, true, nullptr, false);
    const CAIActionHandle handle = CAITeamClimbStairsAction::Queue(request);
    auto* action = static_cast<CAITeamClimbStairsAction*>(Table().Find(handle));
    if (action == nullptr) return nullptr;
    team->AddAction(handle, kChannelTeam, nullptr, false);
    CAITeamClimbStairsAction::GetStairPoint(cell, true, action->stair_edge, action->stair_point);
    return action;
  }
  // A fire team of the manager's own squad (so that region claims find it)
  // with members in slots 4 (the leader), 3 and 2, all standing at the point.
  CAITeam* TeamWithLeaderAt(uint32_t name, const Vector3& at) {
    CAITeam* team =
        CAIManager::Get().CreateTeam(0, name, CrcString(name, "_BT0"), CrcString(name, "_BT1"), nullptr);
    AddMembersAt(team, {{4, at}, {3, at}, {2, at}});
    return team;
  }
};

TEST_F(TeamClimbStairsTest, TheStairPointLiesPastTheFarEdgeOfTheStaircase) {
  CNavCell* edge = nullptr;
  Vector3 point;
  ASSERT_TRUE(CAITeamClimbStairsAction::GetStairPoint(LowerOpening(), true, edge, point));
  EXPECT_EQ(edge, UpperOpening());
  const float snap = CAITuning::Get().Float(kAITuningFormationEdgeSelectionSnapDistance);
  const Vector3 side = SegmentSideDirection(edge);
  EXPECT_FLOAT_EQ(point.x, 14.0f + side.x * snap);
  EXPECT_FLOAT_EQ(point.z, 5.0f + side.z * snap);
  // Into Upper, away from the stairs.
  EXPECT_GT(point.x, 14.0f);
  // Not across: the opening itself, moved into Lower.
  ASSERT_TRUE(CAITeamClimbStairsAction::GetStairPoint(LowerOpening(), false, edge, point));
  EXPECT_EQ(edge, LowerOpening());
  EXPECT_LT(point.x, 10.0f);
}

TEST_F(TeamClimbStairsTest, AStairPointIsRefusedWhereANeighbourOrTwinIsMissing) {
  CNavCell* edge = nullptr;
  Vector3 point{7, 7, 7};
  // A wall of Lower has no region beyond it.
  EXPECT_FALSE(CAITeamClimbStairsAction::GetStairPoint(CellFrom("Lower", 0, 0, 10, 0), true, edge, point));
  // A portal whose twin index was lost.
  CNavCell* opening = LowerOpening();
  const uint8_t twin = opening->TwinIndex();
  opening->SetTwinIndex(255);
  EXPECT_FALSE(CAITeamClimbStairsAction::GetStairPoint(opening, true, edge, point));
  opening->SetTwinIndex(twin);
  // The staircase's far side made a wall: nothing beyond to climb to.
  CNavCell* far = CellFrom("Stairs", 14, 4, 14, 6);
  CNavRegion* beyond = far->Neighbour();
  far->SetNeighbour(nullptr);
  EXPECT_FALSE(CAITeamClimbStairsAction::GetStairPoint(opening, true, edge, point));
  far->SetNeighbour(beyond);
  EXPECT_FALSE(CAITeamClimbStairsAction::GetStairPoint(nullptr, true, edge, point));
  EXPECT_EQ(edge, nullptr);
  EXPECT_FLOAT_EQ(point.x, 7.0f);
}

TEST_F(TeamClimbStairsTest, TheStairsGoUpFromBelowAndDownFromAbove) {
  CNavCell* edge = nullptr;
  Vector3 point;
  ASSERT_TRUE(CAITeamClimbStairsAction::GetStairPoint(LowerOpening(), true, edge, point));
  EXPECT_TRUE(CAITeamClimbStairsAction::StairsGoUp(LowerOpening(), edge));
  ASSERT_TRUE(CAITeamClimbStairsAction::GetStairPoint(UpperOpening(), true, edge, point));
  EXPECT_EQ(edge, LowerOpening());
  EXPECT_FALSE(CAITeamClimbStairsAction::StairsGoUp(UpperOpening(), edge));
}

TEST_F(TeamClimbStairsTest, OnlyTheStaircaseIsStairsGround) {
  EXPECT_TRUE(AIRegionIsStairs(Region("Stairs")));
  EXPECT_FALSE(AIRegionIsStairs(Region("Lower")));
  EXPECT_FALSE(AIRegionIsStairs(Region("Upper")));
  EXPECT_FALSE(AIRegionIsStairs(nullptr));
  CAISoldier& soldier = NewSoldier();
  EXPECT_FALSE(AIGroundIsStairs(&soldier));
  soldier.nav_region = Region("Stairs");
  EXPECT_TRUE(AIGroundIsStairs(&soldier));
  EXPECT_FALSE(AIGroundIsStairs(nullptr));
}

TEST_F(TeamClimbStairsTest, TheRegionIsReservedOnlyWhenTheLeaderIsNearerThanTen) {
  struct Case {
    float distance;
    bool reserved;
  };
  const Case cases[] = {{9.99f, true}, {10.0f, false}, {12.0f, false}, {0.5f, true}};
  for (const Case& c : cases) {
    CAITeam* team = TeamWithLeaderAt(kStairsAlpha, Vector3{10.0f - c.distance, 0.0f, 5.0f});
    CAITeamClimbStairsAction* climb = Climb(team, LowerOpening());
    ASSERT_NE(climb, nullptr);
    EXPECT_TRUE(climb->Update(0.1f));
    EXPECT_EQ((climb->state & CAITeamClimbStairsAction::kRegionReserved) != 0, c.reserved) << c.distance;
    EXPECT_EQ(CNavWorld::Get()->GetHolder(Region("Lower")), c.reserved ? team : nullptr) << c.distance;
    climb->Finish(kFinishNormal);
    EXPECT_EQ(CNavWorld::Get()->GetHolder(Region("Lower")), nullptr) << c.distance;
    TearDown();
    SetUp();
  }
}

TEST_F(TeamClimbStairsTest, AnotherTeamsHoldEndsTheClimbInterruptedAndKeepsItsClaim) {
  CAITeam* alpha = TeamWithLeaderAt(kStairsAlpha, Vector3{8, 0, 5});
  CAITeam* bravo = CAIManager::Get().CreateTeam(0, kStairsBravo, 0, 0, nullptr);
  ASSERT_TRUE(CNavWorld::Get()->Reserve(Region("Lower"), bravo));
  CAITeamClimbStairsAction* climb = Climb(alpha, LowerOpening());
  ASSERT_NE(climb, nullptr);
  EXPECT_TRUE(climb->Update(0.1f));
  EXPECT_TRUE(climb->IsFinished());
  EXPECT_EQ(climb->state & CAITeamClimbStairsAction::kRegionReserved, 0u);
  EXPECT_EQ(CNavWorld::Get()->GetHolder(Region("Lower")), bravo);
}

TEST_F(TeamClimbStairsTest, TheReservationIsReleasedEvenWhenTheTeamIsGone) {
  CAITeam* alpha = TeamWithLeaderAt(kStairsAlpha, Vector3{8, 0, 5});
  CAITeamClimbStairsAction* climb = Climb(alpha, LowerOpening());
  ASSERT_NE(climb, nullptr);
  EXPECT_TRUE(climb->Update(0.1f));
  ASSERT_NE(climb->state & CAITeamClimbStairsAction::kRegionReserved, 0u);
  const uint32_t region_id = Region("Lower")->GetId();
  ASSERT_NE(CNavWorld::Get()->RegionValues().Find(region_id), nullptr);
  // The team is dissolved while it holds the stairs.
  CAIManager::Get().DestroyTeam(alpha);
  EXPECT_EQ(CNavWorld::Get()->GetHolder(Region("Lower")), nullptr);
  climb->Finish(kFinishInterrupted);
  EXPECT_EQ(CNavWorld::Get()->RegionValues().Find(region_id), nullptr);
  // A second climb by another team meets free stairs.
  CAITeam* bravo = TeamWithLeaderAt(kStairsBravo, Vector3{8, 0, 5});
  CAITeamClimbStairsAction* next = Climb(bravo, LowerOpening());
  ASSERT_NE(next, nullptr);
  EXPECT_TRUE(next->Update(0.1f));
  EXPECT_FALSE(next->IsFinished());
  EXPECT_EQ(CNavWorld::Get()->GetHolder(Region("Lower")), bravo);
}

TEST_F(TeamClimbStairsTest, EachBreachIsDecidedOnceEvenWhenPassedOver) {
  CAITeam* team = TeamWithLeaderAt(kStairsAlpha, Vector3{20, 3, 5});
  team->RenumberOrder();
  CAITeamClimbStairsAction* climb = Climb(team, LowerOpening(), kTargetUnderFire);
  ASSERT_NE(climb, nullptr);
  ASSERT_NE(climb->stair_edge, nullptr);
  ASSERT_TRUE(climb->stair_edge->IsIndoor());
  CAISoldier* right = team->FindMemberByOrderWord(3);
  CAISoldier* left = team->FindMemberByOrderWord(2);
  ASSERT_NE(right, nullptr);
  ASSERT_NE(left, nullptr);
  // Away from the opening: neither breach is decided.
  right->GetUnit()->SetPosition(Vector3{20, 0, 9});
  left->GetUnit()->SetPosition(Vector3{20, 0, 9});
  EXPECT_TRUE(climb->Update(0.1f));
  EXPECT_EQ(
      climb->state & (CAITeamClimbStairsAction::kRightBreachDone | CAITeamClimbStairsAction::kLeftBreachDone),
      0u);
  // The slot-3 man at the opening (just inside Upper): his breach is
  // decided, the slot-2 man's not yet. The formation is empty, so his check
  // point lies off every region and the breach is passed over for good.
  climb->GetRequest().formation.anchor = Vector3{-50, 0, -50};
  const Vector3 side = SegmentSideDirection(climb->stair_edge);
  const CNavCell* edge = climb->stair_edge;
  const Vector3 opening{(edge->A().x + edge->B().x) * 0.5f - side.x, (edge->A().y + edge->B().y) * 0.5f,
                        (edge->A().z + edge->B().z) * 0.5f - side.z};
  right->GetUnit()->SetPosition(opening);
  EXPECT_TRUE(climb->Update(0.1f));
  EXPECT_EQ(climb->state & CAITeamClimbStairsAction::kRightBreachDone,
            CAITeamClimbStairsAction::kRightBreachDone);
  EXPECT_EQ(climb->state & CAITeamClimbStairsAction::kLeftBreachDone, 0u);
  left->GetUnit()->SetPosition(opening);
  EXPECT_TRUE(climb->Update(0.1f));
  EXPECT_NE(climb->state & CAITeamClimbStairsAction::kLeftBreachDone, 0u);
  // Without the covered move there are no breaches at all.
  CAITeamClimbStairsAction* plain = Climb(team, LowerOpening());
  ASSERT_NE(plain, nullptr);
  EXPECT_TRUE(plain->Update(0.1f));
  EXPECT_EQ(
      plain->state & (CAITeamClimbStairsAction::kRightBreachDone | CAITeamClimbStairsAction::kLeftBreachDone),
      0u);
}

TEST_F(TeamClimbStairsTest, TheClimbIsSavedAndABadRecordIsRefused) {
  CAITeam* team = TeamWithLeaderAt(kStairsAlpha, Vector3{8, 0, 5});
  CAITeamClimbStairsAction* climb = Climb(team, LowerOpening(), kTargetUnderFire);
  ASSERT_NE(climb, nullptr);
  climb->state = CAITeamClimbStairsAction::kRightBreachDone;
  climb->main_action = CAIActionHandle{5, 17};
  CBitBuffer buffer(8192);
  ASSERT_TRUE(climb->Serialize(buffer, 4));
  const uint32_t end = buffer.GetPosition();
  const auto read_back = [&](CBitBuffer& from) {
    CAIAction* made = Table().CreateByHash(CAITeamClimbStairsAction::ClassHash());
    auto* copy = static_cast<CAITeamClimbStairsAction*>(made);
    const bool ok = copy->Serialize(from, 5);
    return std::make_pair(ok, copy);
  };
  CBitBuffer reader(buffer.Data(), (end + 7) / 8, false);
  auto [ok, copy] = read_back(reader);
  ASSERT_TRUE(ok);
  EXPECT_EQ(copy->stair_cell, LowerOpening());
  EXPECT_EQ(copy->stair_edge, UpperOpening());
  EXPECT_EQ(copy->main_action, (CAIActionHandle{5, 17}));
  EXPECT_EQ(copy->state, CAITeamClimbStairsAction::kRightBreachDone);
  EXPECT_FLOAT_EQ(copy->stair_point.x, climb->stair_point.x);
  EXPECT_EQ(copy->GetRequest().goal.flags, climb->GetRequest().goal.flags);
  EXPECT_EQ(copy->GetRequest().options, climb->GetRequest().options);
  CAIActionManager::DestroyAction(copy);
  // A state bit the climb does not know, then a cell id the level does not
  // have: each refused.
  struct Bad {
    uint32_t offset_from_end;
    uint32_t value;
  };
  for (const Bad& bad : {Bad{32, 0x40u}, Bad{32 + 96 + 32 + 32, 0x12345u}}) {
    CBitBuffer patched(8192);
    ASSERT_TRUE(climb->Serialize(patched, 4));
    patched.SetPosition(end - bad.offset_from_end);
    patched.WriteBits(bad.value, 32);
    CBitBuffer bad_reader(patched.Data(), (end + 7) / 8, false);
    auto [refused, rejected] = read_back(bad_reader);
    EXPECT_FALSE(refused) << bad.value;
    CAIActionManager::DestroyAction(rejected);
  }
}

TEST_F(TeamClimbStairsTest, TheRequestKeepsItsOptionsAndRefusesUnknownOnes) {
  CAITarget goal;
  goal.Reset();
  CAIFormation formation;
  formation.kind = 9;
  CAITeamClimbStairsActionRequest written(nullptr, goal, false, true, &formation, true);
  EXPECT_EQ(written.options, CAITeamClimbStairsActionRequest::kLocalFinishes |
                                 CAITeamClimbStairsActionRequest::kFormationGiven |
                                 CAITeamClimbStairsActionRequest::kKeepFormation);
  CBitBuffer buffer(8192);
  ASSERT_TRUE(written.Serialize(buffer, 4));
  const uint32_t end = buffer.GetPosition();
  CAITeamClimbStairsActionRequest read;
  CBitBuffer reader(buffer.Data(), (end + 7) / 8, false);
  ASSERT_TRUE(read.Serialize(reader, 5));
  EXPECT_EQ(read.options, written.options);
  EXPECT_EQ(read.formation.kind, 9);
  buffer.SetPosition(end - 32);
  buffer.WriteBits(0x10u, 32);
  CBitBuffer bad(buffer.Data(), (end + 7) / 8, false);
  CAITeamClimbStairsActionRequest refused;
  EXPECT_FALSE(refused.Serialize(bad, 5));
  // A local goal with option 0x2 only computes and is finished at once.
  CAITeam* team = TeamWithLeaderAt(kStairsAlpha, Vector3{8, 0, 5});
  CAITarget local_goal;
  local_goal.Reset();
  local_goal.cell = LowerOpening();
  local_goal.flags |= kTargetLocal;
  CAITeamClimbStairsActionRequest local(team, local_goal, false, true, &formation, true);
  auto* action = static_cast<CAITeamClimbStairsAction*>(Table().Find(CAITeamClimbStairsAction::Queue(local)));
  ASSERT_NE(action, nullptr);
  EXPECT_TRUE(action->IsFinished());
  EXPECT_LT(action->GetRequest().goal.point.x, 10.0f);
}

}  // namespace
