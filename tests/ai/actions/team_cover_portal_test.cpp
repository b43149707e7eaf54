// The team's cover of a doorway and of a stair opening on a small level: a
// hall that opens east through a one-metre doorway region into an indoor
// room and north onto a staircase up to a floor above. The portal search,
// the stack candidates, the formation kinds, the children queued, the
// team's portal count, the finish of an interrupted child and the saved
// form; and a team stack read back from a save at the doorway.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/actions/team_actions.h"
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

// Hall (x 0..10, z 0..10) opens at x = 10, z 4..6 into Door (x 10..11), which
// opens into Room (indoor, x 11..21); at z = 10, x 4..6 it opens onto Stairs
// (z 10..14), which lead to Upper (height 3, z 14..24).
constexpr const char* kPortalLevel = R"(
region Hall height 0
  corner 0 0
  corner 10 0
  corner 10 4 flags 0x101
  corner 10 6
  corner 10 10
  corner 6 10 flags 0x180
  corner 4 10
  corner 0 10
end
region Door height 0
  corner 10 4
  corner 11 4
  corner 11 6 flags 0x1
  corner 10 6
end
region Room height 0 flags 0x2
  corner 11 0
  corner 21 0 flags 0x40 height 12
  corner 21 10
  corner 11 10
  corner 11 6 flags 0x1
  corner 11 4
end
region Stairs height 1.5
  corner 4 10
  corner 6 10
  corner 6 14
  corner 4 14
end
region Upper height 3
  corner 0 14
  corner 4 14 flags 0x180
  corner 6 14
  corner 10 14
  corner 10 24
  corner 0 24
end
)";

constexpr uint32_t kPortalAlpha = CrcStringConst("Alpha");

class TeamCoverPortalTest : public AITest {
 protected:
  void SetUp() override {
    AITest::SetUp();
    CNavWorld::Reset(CNavWorld::Get());
    CAITuning::Get().SetDefaults();
    CAITuning::Get().PostProcess();
    std::vector<uint8_t> bytes;
    std::vector<NavOutlineSource> outlines;
    std::string error;
    ASSERT_TRUE(CompileNavSource(kPortalLevel, "portal", &bytes, &outlines, &error)) << error;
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
  static CNavCell* CellFrom(const char* region, float x0, float z0, float x1, float z1) {
    CNavRegion* r = Region(region);
    for (int i = 0; i < r->GetCellCount(); ++i) {
      CNavCell* c = r->GetCell(i);
      if (c->A().x == x0 && c->A().z == z0 && c->B().x == x1 && c->B().z == z1) return c;
    }
    return nullptr;
  }
  static CNavCell* HallDoor() { return CellFrom("Hall", 10, 4, 10, 6); }
  static CNavCell* RoomDoor() { return CellFrom("Room", 11, 6, 11, 4); }
  static CNavCell* HallStairs() { return CellFrom("Hall", 6, 10, 4, 10); }
  static CNavCell* RoomEastWall() { return CellFrom("Room", 21, 0, 21, 10); }

  // A fire team (a new name each time) of three standing at the point.
  CAITeam* TeamWithLeaderAt(const Vector3& at) {
    const uint32_t name = kPortalAlpha + teams_++;
    CAITeam* team =
        CAIManager::Get().CreateTeam(0, name, CrcString(name, "_BT0"), CrcString(name, "_BT1"), nullptr);
    AddMembersAt(team, {{4, at}, {3, at}, {2, at}});
    return team;
  }
  // The cover of the portal cell ordered at the point, queued and held by
  // the team; null when the queue gives no action.
  CAITeamCoverPortalAction* Cover(CAITeam* team, CNavCell* cell, const Vector3& point, uint32_t goal_flags = 0) {
    CAITarget goal;
    goal.Reset();
    goal.cell = cell;
    goal.point = point;
    goal.kind = 5;
    goal.flags |= goal_flags;
    CAITeamCoverPortalActionRequest request(team, goal, false);
    const CAIActionHandle handle = CAITeamCoverPortalAction::Queue(request);
    auto* action = static_cast<CAITeamCoverPortalAction*>(Table().Find(handle));
    if (action != nullptr && !action->IsLocal()) team->AddAction(handle, kChannelTeam, nullptr, false);
    return action;
  }

 private:
  uint32_t teams_ = 0;
};

TEST_F(TeamCoverPortalTest, TheDoorwaysFarEdgeAndTheStackPointBesideTheNearOne) {
  CAITeam* team = TeamWithLeaderAt(Vector3{5, 0, 2});
  CAITeamCoverPortalAction* cover = Cover(team, HallDoor(), Vector3{10, 0, 5});
  ASSERT_NE(cover, nullptr);
  EXPECT_EQ(cover->near_cell, HallDoor());
  EXPECT_EQ(cover->far_cell, HallDoor());
  EXPECT_EQ(cover->portal_cell, RoomDoor());
  EXPECT_EQ(cover->portal_object, Region("Door"));
  EXPECT_FLOAT_EQ(cover->ordered_point.z, 5.0f);
  // The team is re-aimed into the room, beyond the far edge.
  EXPECT_GT(cover->GetRequest().goal.point.x, 11.0f);
  // Into an indoor room from outside: formation kind 9.
  EXPECT_EQ(cover->GetFormationKind(), CAITeamCoverPortalAction::kKindIndoor);
  EXPECT_EQ(cover->formation.kind, static_cast<int32_t>(CAITeamCoverPortalAction::kKindIndoor));
}

TEST_F(TeamCoverPortalTest, TheStackCandidateNearerTheLeaderWinsAndBWinsATie) {
  struct Case {
    float leader_z;
    uint8_t side;
  };
  // The door runs from z 4 (A's corner) to z 6 (B's corner).
  for (const Case& c : {Case{2.0f, 0}, Case{8.0f, 1}, Case{5.0f, 1}}) {
    CAITeam* team = TeamWithLeaderAt(Vector3{5, 0, c.leader_z});
    CAITeamCoverPortalAction* cover = Cover(team, HallDoor(), Vector3{10, 0, 5});
    ASSERT_NE(cover, nullptr) << c.leader_z;
    CAITeamCoverPortalAction::StackChoice choice;
    ASSERT_TRUE(cover->ChooseStackPoint(HallDoor(), nullptr, false, choice));
    EXPECT_EQ(choice.side, c.side) << c.leader_z;
    EXPECT_LT(choice.point.x, 10.0f) << c.leader_z;
    EXPECT_EQ(choice.point.z < 5.0f, c.side == 0) << c.leader_z;
  }
}

TEST_F(TeamCoverPortalTest, FormationKindsFollowTheCoveredMoveAndTheIndoorEdge) {
  CAITeam* team = TeamWithLeaderAt(Vector3{5, 0, 2});
  // A covered move: 5; into the indoor room: 9; onto the outdoor stairs: 2.
  CAITeamCoverPortalAction* covered = Cover(team, HallDoor(), Vector3{10, 0, 5}, kTargetUnderFire);
  ASSERT_NE(covered, nullptr);
  EXPECT_EQ(covered->GetFormationKind(), CAITeamCoverPortalAction::kKindCovered);
  CAITeamCoverPortalAction* stairs = Cover(team, HallStairs(), Vector3{5, 0, 10});
  ASSERT_NE(stairs, nullptr);
  EXPECT_EQ(stairs->GetFormationKind(), CAITeamCoverPortalAction::kKindPlain);
}

TEST_F(TeamCoverPortalTest, ADoorwayCrossesInFormationAndAStairPortalClimbs) {
  struct Case {
    bool stairs;
    const char* child;
  };
  for (const Case& c : {Case{false, "CAITeamMoveFormationAction"}, Case{true, "CAITeamClimbStairsAction"}}) {
    CAITeam* team = TeamWithLeaderAt(Vector3{5, 0, 5});
    CAITeamCoverPortalAction* cover = c.stairs ? Cover(team, HallStairs(), Vector3{5, 0, 10})
                                               : Cover(team, HallDoor(), Vector3{10, 0, 5});
    ASSERT_NE(cover, nullptr) << c.child;
    ASSERT_TRUE(cover->Start());
    CAIAction* child = Table().Find(cover->main_action);
    ASSERT_NE(child, nullptr) << c.child;
    EXPECT_STREQ(child->GetClassName(), c.child);
    EXPECT_EQ(child->parent, cover->GetHandle());
    EXPECT_NE(cover->state & CAITeamCoverPortalAction::kWholeTeam, 0u);
  }
}

TEST_F(TeamCoverPortalTest, ThePortalCountRisesOncePerActionAndFallsOnce) {
  CAITeam* team = TeamWithLeaderAt(Vector3{5, 0, 5});
  CAITeamCoverPortalAction* cover = Cover(team, HallStairs(), Vector3{5, 0, 10});
  ASSERT_NE(cover, nullptr);
  EXPECT_EQ(team->portal_count, 0);
  ASSERT_TRUE(cover->Start());
  const CAIActionHandle child = cover->main_action;
  // A resumed start neither counts again nor queues a second child.
  ASSERT_TRUE(cover->Start());
  EXPECT_EQ(team->portal_count, 1);
  EXPECT_EQ(cover->main_action, child);
  EXPECT_EQ(cover->children.Count(), 1);
  EXPECT_TRUE(cover->Finish(kFinishInterrupted));
  EXPECT_TRUE(cover->IsFinished());
  EXPECT_EQ(team->portal_count, 0);
  cover->Finish(kFinishInterrupted);
  EXPECT_EQ(team->portal_count, 0);
}

TEST_F(TeamCoverPortalTest, AChildEndingInterruptedEndsTheCover) {
  struct Case {
    int interrupted;
    bool finished;
  };
  for (const Case& c : {Case{0, false}, Case{1, true}, Case{2, true}}) {
    CAITeam* team = TeamWithLeaderAt(Vector3{5, 0, 5});
    CAITeamCoverPortalAction* cover = Cover(team, HallStairs(), Vector3{5, 0, 10});
    ASSERT_NE(cover, nullptr);
    ASSERT_TRUE(cover->Start());
    cover->OnChildFinished(Table().Find(cover->main_action), c.interrupted);
    EXPECT_EQ(cover->IsFinished(), c.finished) << c.interrupted;
    EXPECT_EQ(team->portal_count, c.finished ? 0 : 1) << c.interrupted;
  }
}

TEST_F(TeamCoverPortalTest, NoPortalGivesNoActionAndALocalGoalOnlyPlans) {
  CAITeam* team = TeamWithLeaderAt(Vector3{5, 0, 5});
  // A wall has nothing beyond it.
  EXPECT_EQ(Cover(team, CellFrom("Hall", 0, 0, 10, 0), Vector3{5, 0, 0}), nullptr);
  CAITeamCoverPortalAction* preview = Cover(team, HallDoor(), Vector3{10, 0, 5}, kTargetLocal);
  ASSERT_NE(preview, nullptr);
  EXPECT_TRUE(preview->IsFinished());
  EXPECT_EQ(preview->formation.kind, static_cast<int32_t>(CAITeamCoverPortalAction::kKindIndoor));
  EXPECT_EQ(preview->portal_cell, nullptr);
  EXPECT_EQ(team->portal_count, 0);
}

TEST_F(TeamCoverPortalTest, TheCoverIsSavedAndABadRecordIsRefused) {
  CAITeam* team = TeamWithLeaderAt(Vector3{5, 0, 5});
  CAITeamCoverPortalAction* cover = Cover(team, HallDoor(), Vector3{10, 0, 5});
  ASSERT_NE(cover, nullptr);
  ASSERT_TRUE(cover->Start());
  cover->slot_done[2] = true;
  cover->cover_actions[1] = CAIActionHandle{6, 21};
  // Passes 2 and 4 (the child list's count, then the values), read back by
  // passes 3 and 5.
  CBitBuffer buffer(16384);
  ASSERT_TRUE(cover->Serialize(buffer, 2));
  ASSERT_TRUE(cover->Serialize(buffer, 4));
  const uint32_t end = buffer.GetPosition();
  const auto read_back = [&](CBitBuffer& from) {
    auto* copy = static_cast<CAITeamCoverPortalAction*>(Table().CreateByHash(CAITeamCoverPortalAction::ClassHash()));
    const bool ok = copy->Serialize(from, 3) && copy->Serialize(from, 5);
    return std::make_pair(ok, copy);
  };
  CBitBuffer reader(buffer.Data(), (end + 7) / 8, false);
  auto [ok, copy] = read_back(reader);
  EXPECT_TRUE(ok);
  if (!ok) {
    CAIActionManager::DestroyAction(copy);
    return;
  }
  EXPECT_EQ(copy->children.Count(), 1);
  EXPECT_EQ(copy->portal_cell, cover->portal_cell);
  EXPECT_EQ(copy->far_cell, cover->far_cell);
  EXPECT_EQ(copy->near_cell, cover->near_cell);
  EXPECT_EQ(copy->stack_cell, cover->stack_cell);
  EXPECT_EQ(copy->portal_object, cover->portal_object);
  EXPECT_EQ(copy->main_action, cover->main_action);
  EXPECT_EQ(copy->cover_actions[1], (CAIActionHandle{6, 21}));
  EXPECT_FLOAT_EQ(copy->stack_point.z, cover->stack_point.z);
  EXPECT_FLOAT_EQ(copy->ordered_point.x, cover->ordered_point.x);
  EXPECT_EQ(copy->spare_value, -1);
  EXPECT_TRUE(copy->slot_done[2]);
  EXPECT_FALSE(copy->slot_done[1]);
  EXPECT_EQ(copy->state, cover->state);
  EXPECT_EQ(copy->formation.kind, cover->formation.kind);
  EXPECT_EQ(copy->GetRequest().goal.cell, cover->GetRequest().goal.cell);
  CAIActionManager::DestroyAction(copy);
  // A state bit the cover does not know; a stack cell id and a doorway
  // region id the level does not have: each refused.
  struct Bad {
    uint32_t offset_from_end;
    uint32_t value;
  };
  const uint32_t tail = 32 + 4 + 32 + 32 + 3 * 96;
  for (const Bad& bad : {Bad{32, 0x100u}, Bad{tail + 32, 0x12345u}, Bad{tail + 3 * 32, 0x54321u}}) {
    CBitBuffer patched(16384);
    ASSERT_TRUE(cover->Serialize(patched, 2));
    ASSERT_TRUE(cover->Serialize(patched, 4));
    patched.SetPosition(end - bad.offset_from_end);
    patched.WriteBits(bad.value, 32);
    CBitBuffer bad_reader(patched.Data(), (end + 7) / 8, false);
    auto [refused, rejected] = read_back(bad_reader);
    EXPECT_FALSE(refused) << bad.value;
    CAIActionManager::DestroyAction(rejected);
  }
}

// A stack at the hall's doorway, read back from its saved form into an
// action the factory made: the same path a loaded game takes.
CAITeamStackAction* StackReadBack(CAIActionManager& table, CAITeam* team, uint32_t options, uint32_t state,
                                  CNavCell* cell) {
  CAITeamStackActionRequest request(team);
  request.stack_point = Vector3{9.8f, 0.0f, 3.8f};
  request.facing = Vector3{1.0f, 0.0f, 0.0f};
  request.cell = cell;
  request.options = options;
  const CAIActionHandle handle = CAITeamStackAction::Queue(table, request);
  auto* stack = static_cast<CAITeamStackAction*>(table.Find(handle));
  if (stack == nullptr) return nullptr;
  stack->state = state;
  stack->stack_facing = Vector3{1.0f, 0.0f, 0.0f};
  stack->stack_cell = cell;
  stack->side = 2;
  stack->edge_distance = 0.5f;
  stack->formation.kind = static_cast<int32_t>(CAITeamCoverPortalAction::kKindIndoor);
  stack->state_bits = 0x5;
  CBitBuffer buffer(16384);
  if (!stack->Serialize(buffer, 2) || !stack->Serialize(buffer, 4)) return nullptr;
  const uint32_t end = buffer.GetPosition();
  auto* copy = static_cast<CAITeamStackAction*>(table.CreateByHash(CAITeamStackAction::ClassHash()));
  CBitBuffer reader(buffer.Data(), (end + 7) / 8, false);
  const bool ok = copy->Serialize(reader, 3) && copy->Serialize(reader, 5);
  CAIActionManager::DestroyAction(copy);
  if (!ok) return nullptr;
  // The saved fields back in the table's own action.
  CBitBuffer again(buffer.Data(), (end + 7) / 8, false);
  stack->state = 99;
  if (!stack->Serialize(again, 3) || !stack->Serialize(again, 5)) return nullptr;
  team->AddAction(handle, kChannelTeam, nullptr, false);
  return stack;
}

TEST_F(TeamCoverPortalTest, AStackReadBackKeepsItsFieldsAndABadRecordIsRefused) {
  CAITeam* team = TeamWithLeaderAt(Vector3{5, 0, 5});
  CAITeamStackAction* stack = StackReadBack(Table(), team, CAITeamStackActionRequest::kCellGiven, 1, HallDoor());
  ASSERT_NE(stack, nullptr);
  EXPECT_EQ(stack->state, 1u);
  EXPECT_EQ(stack->stack_cell, HallDoor());
  EXPECT_EQ(stack->GetRequest().cell, HallDoor());
  EXPECT_FLOAT_EQ(stack->GetRequest().stack_point.z, 3.8f);
  EXPECT_EQ(stack->GetRequest().options, CAITeamStackActionRequest::kCellGiven);
  EXPECT_EQ(stack->side, 2u);
  EXPECT_FLOAT_EQ(stack->edge_distance, 0.5f);
  EXPECT_EQ(stack->state_bits, 0x5u);
  EXPECT_EQ(stack->GetFormation()->kind, static_cast<int32_t>(CAITeamCoverPortalAction::kKindIndoor));
  // The saved words from the end: state bits, edge distance, side, stack
  // cell, facing, state. An unknown state, an unknown stack cell: refused.
  CBitBuffer buffer(16384);
  ASSERT_TRUE(stack->Serialize(buffer, 2));
  ASSERT_TRUE(stack->Serialize(buffer, 4));
  const uint32_t end = buffer.GetPosition();
  struct Bad {
    uint32_t offset_from_end;
    uint32_t value;
  };
  for (const Bad& bad : {Bad{4 * 32, 0x12345u}, Bad{8 * 32, 3u}}) {
    CBitBuffer patched(16384);
    ASSERT_TRUE(stack->Serialize(patched, 2));
    ASSERT_TRUE(stack->Serialize(patched, 4));
    patched.SetPosition(end - bad.offset_from_end);
    patched.WriteBits(bad.value, 32);
    CBitBuffer reader(patched.Data(), (end + 7) / 8, false);
    auto* copy = static_cast<CAITeamStackAction*>(Table().CreateByHash(CAITeamStackAction::ClassHash()));
    EXPECT_FALSE(copy->Serialize(reader, 3) && copy->Serialize(reader, 5)) << bad.value;
    CAIActionManager::DestroyAction(copy);
  }
}

TEST_F(TeamCoverPortalTest, AStackWorksItsLanesOutOnlyFromThePendingState) {
  // The leader engages no one: the team goes on to stand stacked.
  struct Case {
    uint32_t saved_state;
    bool lanes_worked_out;
  };
  for (const Case& c : {Case{0, true}, Case{1, false}, Case{2, false}}) {
    CAITeam* team = TeamWithLeaderAt(Vector3{5, 0, 5});
    CAITeamStackAction* stack = StackReadBack(Table(), team, 0, c.saved_state, HallDoor());
    ASSERT_NE(stack, nullptr);
    ASSERT_TRUE(stack->Start());
    EXPECT_TRUE(stack->Update(0.5f)) << c.saved_state;
    EXPECT_EQ(stack->state, CAITeamStackAction::kStacked) << c.saved_state;
    EXPECT_EQ(stack->plan.ready != 0, c.lanes_worked_out) << c.saved_state;
    EXPECT_FLOAT_EQ(stack->plan.elapsed, 0.5f) << c.saved_state;
    EXPECT_TRUE(stack->Update(0.25f));
    EXPECT_FLOAT_EQ(stack->plan.elapsed, 0.75f) << c.saved_state;
  }
}

TEST_F(TeamCoverPortalTest, AStacksEndRecordsTheStackAndLowersThePortalCountUnlessQuiet) {
  struct Case {
    uint32_t options;
    int interrupted;
    bool recorded;
  };
  for (const Case& c : {Case{0, kFinishNormal, true}, Case{0, kFinishInterrupted, true},
                        Case{CAITeamStackActionRequest::kQuiet, kFinishNormal, false},
                        Case{CAITeamStackActionRequest::kQuiet, kFinishInterrupted, false}}) {
    CAITeam* team = TeamWithLeaderAt(Vector3{5, 0, 5});
    team->portal_count = 1;
    CAITeamStackAction* stack = StackReadBack(Table(), team, c.options, 2, HallDoor());
    ASSERT_NE(stack, nullptr);
    ASSERT_TRUE(stack->Start());
    EXPECT_TRUE(stack->Finish(c.interrupted));
    // A second finish has nothing left to do.
    stack->Finish(c.interrupted);
    EXPECT_EQ(team->portal_count, c.recorded ? 0 : 1) << c.options << c.interrupted;
    EXPECT_EQ(team->stored_mode, c.recorded ? CAITeamCoverPortalAction::kKindIndoor : 0u) << c.options;
    EXPECT_FLOAT_EQ(team->stored_point.z, c.recorded ? 3.8f : 0.0f) << c.options;
  }
}

}  // namespace

namespace {

// The doorway crossed into the indoor room: the team's leader hands over to
// a cover window of the opening from the cell he stands by, and the whole
// team stays until that cover has settled; a leader with no cell of his own
// hands over nothing, and the cover then ends at once; nor does a leader
// whose slot keeps its own watch. A leader whose cell is a full wall watches
// from the wall nearest where he stands.
TEST_F(TeamCoverPortalTest, TheCrossingHandsOverToACoverWindowFromTheLeadersCell) {
  struct Case {
    bool leader_has_cell;
    int32_t kind;
    uint32_t formation_flags;
    int32_t order_word;
    bool handed_over;
    bool slot_done;
    bool against_full_wall = false;
  };
  // A formation whose slots were already moved into, and an outer slot (not
  // 2 or 3) of a kind-6 formation: the slot is marked, nothing queued.
  for (const Case& c : {Case{true, -1, 0, -1, true, true}, Case{false, -1, 0, -1, false, false},
                        Case{true, -1, CAIFormation::kSlotMoveTried, -1, false, true}, Case{true, 6, 0, 1, false, true},
                        Case{true, 6, 0, 3, true, true}, Case{true, -1, 0, -1, true, true, true}}) {
    SCOPED_TRACE(testing::Message() << c.leader_has_cell << " " << c.kind << " " << c.formation_flags << " "
                                    << c.order_word << " " << c.against_full_wall);
    CAITeam* team = TeamWithLeaderAt(Vector3{12, 0, 5});
    CAITeamCoverPortalAction* cover = Cover(team, HallDoor(), Vector3{10, 0, 5});
    ASSERT_NE(cover, nullptr);
    ASSERT_TRUE(cover->Start());
    ASSERT_TRUE(cover->portal_cell->IsIndoor());
    CAISoldier* leader = team->GetLeaderSoldier();
    ASSERT_NE(leader, nullptr);
    leader->nav_cell = c.leader_has_cell ? (c.against_full_wall ? RoomEastWall() : RoomDoor()) : nullptr;
    if (c.kind >= 0) cover->formation.kind = c.kind;
    cover->formation.flags |= c.formation_flags;
    if (c.order_word >= 0) leader->order_word = static_cast<uint16_t>(c.order_word);
    const int slot = leader->order_word < 4 ? leader->order_word : 0;
    // The first finish hands over and keeps the whole team waiting.
    EXPECT_FALSE(cover->Finish(kFinishNormal));
    EXPECT_NE(cover->state & CAITeamCoverPortalAction::kHandOverQueued, 0u);
    EXPECT_EQ(team->portal_count, 0);
    CAIAction* window = Table().Find(cover->cover_actions[0]);
    EXPECT_EQ(window != nullptr && window->AsTeamCoverWindow() != nullptr, c.handed_over);
    // The cover watches from the leader's cell; against the room's full east
    // wall ten metres off, from the wall nearest where he stands: one of the
    // room's west walls beside the doorway, a metre from him.
    if (c.handed_over && window != nullptr && window->AsTeamCoverWindow() != nullptr) {
      const CNavCell* from = static_cast<CAITeamCoverWindowAction*>(window)->GetRequest().goal.cell;
      ASSERT_NE(from, nullptr);
      if (c.against_full_wall) {
        EXPECT_NE(from, RoomEastWall());
        EXPECT_EQ(from->Region(), Region("Room"));
        EXPECT_EQ(from->A().x, 11.0f);
        EXPECT_EQ(from->B().x, 11.0f);
      } else {
        EXPECT_EQ(from, RoomDoor());
      }
    }
    EXPECT_EQ(cover->slot_done[slot], c.slot_done);
    if (!c.handed_over) {
      // Nothing to wait for: the next finish ends the cover.
      EXPECT_TRUE(cover->Finish(kFinishNormal));
      EXPECT_TRUE(cover->IsFinished());
    }
  }
}

}  // namespace
