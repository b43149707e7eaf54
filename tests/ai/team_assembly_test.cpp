// Team assembly, buddy teams, reserved positions and the move order's
// helpers: the slot rules of each mode, the buddy-team names and the squad's
// order, the split and merge with their sizes, the ammunition merge
// distance, the reservations and the order checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ai/actions/ai_action_request.h"
#include "ai/actor_handle.h"
#include "ai/ai_squad.h"
#include "ai/ai_team.h"
#include "ai/formation.h"
#include "ai/team_los_state.h"
#include "ai/ai_test_support.h"
#include "ai/ai_tuning.h"
#include "ai/threat_list.h"
#include "cinematics/cinematic_manager.h"
#include "core/serial/bit_buffer.h"
#include "core/text/crc_string.h"
#include "net/game_order_messages.h"
#include "script/npc/group_member_script.h"
#include "world/core.h"
#include "world/ammo_pool.h"

namespace {

constexpr uint32_t kTeamAssemblyDefault = CrcStringConst("DEFAULT");
constexpr uint32_t kTeamAssemblyAlpha = CrcStringConst("Alpha");

class TeamAssemblyTest : public AITest {
 protected:
  // A soldier of the "DEFAULT" faction (so the squad made for its team is
  // its faction's) in the slot, at the position.
  CAISoldier& Soldier(int32_t slot = 0, Vector3 at = Vector3{0, 0, 0}) {
    CAISoldier& soldier = NewSoldier();
    soldier.GetUnit()->faction_hash = kTeamAssemblyDefault;
    soldier.GetUnit()->SetPosition(at);
    soldier.fire_team_slot = slot;
    return soldier;
  }
  CAIManager& AI() { return CAIManager::Get(); }
  // A team of soldiers joined by the next free role, with buddy teams.
  CAITeam* TeamOfSize(int n) {
    for (int i = 0; i < n; ++i) AI().AddSoldierToTeam(&Soldier(), kTeamAssemblyAlpha, true, false, true);
    return AI().FindTeamByName(kTeamAssemblyAlpha);
  }
  static std::vector<int32_t> SlotsOf(CAITeam* team) {
    std::vector<int32_t> slots;
    team->ForEachMemberSoldier([&](CAIActor* member) { slots.push_back(static_cast<CAISoldier*>(member)->fire_team_slot); });
    return slots;
  }
};

TEST_F(TeamAssemblyTest, RoleNamesOfTheSlots) {
  const char* names[] = {"None", "rifleman", "grenadier", "autorifleman", "team_leader", "squad_leader"};
  for (int32_t slot = 0; slot <= 5; ++slot) EXPECT_STREQ(GetFireTeamRoleName(slot), names[slot]);
  EXPECT_EQ(GetFireTeamRoleName(6), nullptr);
  EXPECT_EQ(GetFireTeamRoleName(-1), nullptr);
}

TEST_F(TeamAssemblyTest, TheNextFreeRoleGivesFourThreeTwoOneThenZeroAndTheFirstLeads) {
  std::vector<CAISoldier*> joined;
  for (int i = 0; i < 5; ++i) {
    CAISoldier& soldier = Soldier(3);
    AI().AddSoldierToTeam(&soldier, kTeamAssemblyAlpha, true, false, true);
    joined.push_back(&soldier);
  }
  const int32_t expected[] = {4, 3, 2, 1, 0};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(joined[i]->fire_team_slot, expected[i]) << i;
  CAITeam* team = AI().FindTeamByName(kTeamAssemblyAlpha);
  ASSERT_NE(team, nullptr);
  EXPECT_EQ(team->GetLeaderSoldier(), joined[0]);
  EXPECT_EQ(joined[0]->GetTeam(), team);
}

TEST_F(TeamAssemblyTest, BuddyTeamsAreNamedAfterTheTeamAndListedBeforeItInTheSquad) {
  CAITeam* team = TeamOfSize(1);
  ASSERT_NE(team, nullptr);
  ASSERT_NE(team->buddy_teams[0], nullptr);
  ASSERT_NE(team->buddy_teams[1], nullptr);
  EXPECT_EQ(team->buddy_teams[0]->name_hash, CrcString(0, "Alpha_BT0"));
  EXPECT_EQ(team->buddy_teams[1]->name_hash, CrcString(0, "Alpha_BT1"));
  EXPECT_EQ(team->buddy_teams[0]->parent, team);
  // A buddy team without its own pool uses the fire team's, without owning it.
  ASSERT_NE(team->GetAmmoPool(), nullptr);
  EXPECT_NE(team->team_flags & kTeamOwnsAmmo, 0u);
  EXPECT_EQ(team->buddy_teams[0]->GetAmmoPool(), team->GetAmmoPool());
  EXPECT_EQ(team->buddy_teams[0]->team_flags & kTeamOwnsAmmo, 0u);
  CAISquad* squad = AI().FindSquadByName(kTeamAssemblyDefault);
  ASSERT_NE(squad, nullptr);
  std::vector<CAITeam*> order;
  for (uint32_t handle : squad->team_handles) order.push_back(CActorHandle::Resolve(handle));
  const std::vector<CAITeam*> expected = {team->buddy_teams[0], team->buddy_teams[1], team};
  EXPECT_EQ(order, expected);
  EXPECT_EQ(team->GetSquad(), squad);
}

TEST_F(TeamAssemblyTest, AMemberAddedAgainOnlyGetsItsHandleBack) {
  CAISoldier& soldier = Soldier();
  AI().AddSoldierToTeam(&soldier, kTeamAssemblyAlpha, true, false, false);
  CAITeam* team = AI().FindTeamByName(kTeamAssemblyAlpha);
  soldier.team_handle = 0;
  soldier.fire_team_slot = 2;
  AI().AddSoldierToTeam(&soldier, kTeamAssemblyAlpha, true, true, false);
  EXPECT_EQ(soldier.team_handle, CActorHandle::FromActor(team));
  EXPECT_EQ(soldier.fire_team_slot, 2);
  EXPECT_EQ(team->CountMembers(false), 1);
}

TEST_F(TeamAssemblyTest, AssignAndShiftRenumbersTheWholeTeamAroundTheWantedSlot) {
  struct Case {
    int32_t wanted;
    std::vector<int32_t> first_slots;  // the slots of the members (4 and 3)
    int32_t newcomer;
    std::vector<int32_t> members_after;
  };
  const Case cases[] = {
      // Wanted 2: after the members of 4 and 3.
      {2, {4, 3}, 2, {4, 3}},
      // Wanted 4: after the member of 4, before the member of 3.
      {4, {4, 3}, 3, {4, 2}},
      // Wanted 0 counts as 1; wanted 5 keeps its slot.
      {0, {4, 3}, 2, {4, 3}},
      {5, {4, 3}, 5, {4, 3}},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    std::vector<CAISoldier*> members;
    for (size_t i = 0; i < c.first_slots.size(); ++i) {
      CAISoldier& member = Soldier();
      AI().AddSoldierToTeam(&member, kTeamAssemblyAlpha, true, false, false);
      members.push_back(&member);
    }
    CAISoldier& newcomer = Soldier(c.wanted);
    AI().AddSoldierToTeam(&newcomer, kTeamAssemblyAlpha, true, true, false);
    EXPECT_EQ(newcomer.fire_team_slot, c.newcomer) << "wanted " << c.wanted;
    for (size_t i = 0; i < members.size(); ++i)
      EXPECT_EQ(members[i]->fire_team_slot, c.members_after[i]) << "wanted " << c.wanted << " member " << i;
  }
}

TEST_F(TeamAssemblyTest, ShiftOnlyMakesRoomAtTheSoldiersSlotDownToTheFirstFreeOne) {
  CAISoldier& three = Soldier(3);
  CAISoldier& two = Soldier(2);
  CAISoldier& four = Soldier(4);
  AI().AddSoldierToTeam(&three, kTeamAssemblyAlpha, false, false, false);
  AI().AddSoldierToTeam(&two, kTeamAssemblyAlpha, false, false, false);
  AI().AddSoldierToTeam(&four, kTeamAssemblyAlpha, false, false, false);
  CAISoldier& newcomer = Soldier(3);
  AI().AddSoldierToTeam(&newcomer, kTeamAssemblyAlpha, false, true, false);
  EXPECT_EQ(newcomer.fire_team_slot, 3);
  EXPECT_EQ(three.fire_team_slot, 2);
  EXPECT_EQ(two.fire_team_slot, 1);
  EXPECT_EQ(four.fire_team_slot, 4);
}

TEST_F(TeamAssemblyTest, ASlotFiveSoldierLeadsItsFactionsSquad) {
  CAISoldier& leader = Soldier(5);
  AI().AddSoldierToTeam(&leader, kTeamAssemblyAlpha, false, false, false);
  ASSERT_NE(AI().FindSquadByName(kTeamAssemblyDefault), nullptr);
  EXPECT_EQ(AI().FindSquadByName(kTeamAssemblyDefault)->squad_leader, &leader);
}

TEST_F(TeamAssemblyTest, TheSquadUpdateDestroysAnEmptiedTeamWithItsBuddyTeams) {
  CAISoldier& soldier = Soldier();
  AI().AddSoldierToTeam(&soldier, kTeamAssemblyAlpha, true, false, true);
  CAITeam* team = AI().FindTeamByName(kTeamAssemblyAlpha);
  CAISquad* squad = AI().FindSquadByName(kTeamAssemblyDefault);
  ASSERT_EQ(squad->team_handles.Count(), 3);
  team->RemoveMember(&soldier, true, false);
  EXPECT_NE(AI().UnassignedUnits().Find(soldier.GetUnit()), nullptr);
  squad->Update(0.033f);
  EXPECT_EQ(squad->team_handles.Count(), 0);
  EXPECT_EQ(AI().FindTeamByName(kTeamAssemblyAlpha), nullptr);
  EXPECT_EQ(AI().team_table.TeamCount(), 0);
}

TEST_F(TeamAssemblyTest, ASoldierWhoseTeamCannotBeMadeStaysUnassigned) {
  for (int i = 0; i < CTeamTable::kSlots; ++i) AI().team_table.GetOrCreateTeam(CrcString(0, std::to_string(i).c_str()));
  const int before = AI().team_table.TeamCount();
  CAISoldier& soldier = Soldier();
  AI().AddSoldierToTeam(&soldier, kTeamAssemblyAlpha, true, false, true);
  EXPECT_EQ(AI().team_table.TeamCount(), before);
  EXPECT_NE(AI().UnassignedUnits().Find(soldier.GetUnit()), nullptr);
  EXPECT_EQ(soldier.team_handle, 0u);
}

TEST_F(TeamAssemblyTest, SplitsOfThreeFourAndFiveAndThePlannedSizes) {
  struct Case {
    std::vector<int32_t> slots;
    std::vector<int32_t> first;
    std::vector<int32_t> second;
    int planned_first;
    int planned_second;
  };
  const Case cases[] = {
      {{1, 2, 3}, {3}, {2, 1}, 1, 2},
      {{1, 2, 3, 4}, {4, 3}, {2, 1}, 2, 2},
      {{1, 2, 3, 4, 5}, {4, 3}, {2, 1, 5}, 2, 3},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    for (int32_t slot : c.slots) AI().AddSoldierToTeam(&Soldier(slot), kTeamAssemblyAlpha, false, false, true);
    CAITeam* team = AI().FindTeamByName(kTeamAssemblyAlpha);
    EXPECT_EQ(team->GetBuddyTeamSize(0), c.planned_first);
    EXPECT_EQ(team->GetBuddyTeamSize(1), c.planned_second);
    ASSERT_TRUE(team->SplitIntoBuddyTeams(true));
    EXPECT_EQ(team->members.Count(), 0);
    // Members join at the head of their list: the reversed join order.
    std::vector<int32_t> first = SlotsOf(team->buddy_teams[0]);
    std::vector<int32_t> second = SlotsOf(team->buddy_teams[1]);
    EXPECT_EQ(std::vector<int32_t>(first.rbegin(), first.rend()), c.first);
    EXPECT_EQ(std::vector<int32_t>(second.rbegin(), second.rend()), c.second);
    EXPECT_EQ(team->buddy_teams[0]->GetLeaderSoldier()->fire_team_slot, c.first.front());
    EXPECT_EQ(team->buddy_teams[1]->GetLeaderSoldier()->fire_team_slot, c.second.front());
    EXPECT_EQ(team->GetBuddyTeamSize(0), static_cast<int>(c.first.size()));
    EXPECT_FALSE(team->SplitIntoBuddyTeams(true));
  }
  // A fifth soldier by the next free role holds slot 0: the split puts it
  // into the second half rather than into no list at all.
  TearDown();
  SetUp();
  CAITeam* five = TeamOfSize(5);
  ASSERT_TRUE(five->SplitIntoBuddyTeams(true));
  EXPECT_EQ(five->CountMembers(true), 5);
  EXPECT_EQ(five->buddy_teams[1]->CountMembers(false), 3);
  EXPECT_NE(five->buddy_teams[1]->FindMemberBySlot(0, false), nullptr);
  TearDown();
  SetUp();
  CAITeam* pair = TeamOfSize(2);
  EXPECT_EQ(pair->GetBuddyTeamSize(0), 0);
  EXPECT_EQ(pair->GetBuddyTeamSize(1), 0);
  EXPECT_FALSE(pair->SplitIntoBuddyTeams(true));
}

TEST_F(TeamAssemblyTest, AMergeBringsTheAbleBackAndHandsADownedMemberToTheUnassigned) {
  CAITeam* team = TeamOfSize(4);
  ASSERT_TRUE(team->SplitIntoBuddyTeams(true));
  CAISoldier* downed = team->buddy_teams[1]->FindMemberBySlot(1, false);
  ASSERT_NE(downed, nullptr);
  downed->down = true;
  team->buddy_teams[0]->MergeBuddyTeams();
  EXPECT_EQ(team->team_flags & kTeamSplit, 0u);
  EXPECT_EQ(team->CountMembers(false), 3);
  EXPECT_EQ(team->CountMembers(true), 3);
  EXPECT_NE(AI().UnassignedUnits().Find(downed->GetUnit()), nullptr);
  EXPECT_EQ(team->buddy_teams[0]->leader, nullptr);
  // A second merge changes nothing.
  team->MergeBuddyTeams();
  EXPECT_EQ(team->CountMembers(false), 3);
}

TEST_F(TeamAssemblyTest, SeparatePoolsMergeBackOnlyWithinTenUnitsOfTheLeader) {
  for (int i = 0; i < 4; ++i) AI().AddSoldierToTeam(&Soldier(0, Vector3{static_cast<float>(i), 0, 0}), kTeamAssemblyAlpha, true, false, true);
  CAITeam* team = AI().FindTeamByName(kTeamAssemblyAlpha);
  team->GetAmmoPool()->current[0] = team->GetAmmoPool()->allotted[0] = 40;
  ASSERT_TRUE(team->SplitIntoBuddyTeams(true));
  team->team_flags |= kTeamHold;
  team->UpdateAmmoSharing();
  ASSERT_NE(team->team_flags & kTeamBuddyAmmo, 0u);
  EXPECT_NE(team->buddy_teams[0]->GetAmmoPool(), team->GetAmmoPool());
  // The slot-1 member stands 12 units from the leader as the halves merge.
  CAISoldier* far = team->buddy_teams[1]->FindMemberBySlot(1, false);
  ASSERT_NE(far, nullptr);
  const Vector3 leader = team->GetLeaderSoldier()->GetPosition();
  far->GetUnit()->SetPosition(Vector3{leader.x + 12.0f, 0, leader.z});
  team->team_flags &= ~uint32_t{kTeamHold};
  team->MergeBuddyTeams();
  EXPECT_NE(team->team_flags & kTeamBuddyAmmo, 0u) << "12 units away holds the merge back";
  far->GetUnit()->SetPosition(Vector3{leader.x + 10.0f, 0, leader.z});
  team->UpdateAmmoSharing();
  EXPECT_EQ(team->team_flags & kTeamBuddyAmmo, 0u);
  EXPECT_EQ(team->buddy_teams[0]->GetAmmoPool(), team->GetAmmoPool());
  EXPECT_EQ(team->GetAmmoPool()->current[0], 40);
}

TEST_F(TeamAssemblyTest, ReservedPositionsByUniqueId) {
  CAISquad* squad = CAISquad::New(kTeamAssemblyDefault);
  ASSERT_NE(squad, nullptr);
  CAITeam::ReservePosition(squad, 7, Vector3{0, 0, 0});
  CAITeam::ReservePosition(squad, 7, Vector3{5, 0, 5});
  EXPECT_EQ(squad->reserved_positions.Count(), 1);
  Vector3 at{0, 0, 0};
  ASSERT_TRUE(CAITeam::GetReservedPosition(squad, 7, at));
  EXPECT_EQ(at.x, 5.0f);
  // Its own reservation never counts for the soldier.
  EXPECT_FALSE(CAITeam::IsPositionReserved(squad, 7, Vector3{5, 0, 5}, 1.0f));
  EXPECT_TRUE(CAITeam::IsPositionReserved(squad, 8, Vector3{5, 0, 5}, 1.0f));
  // 1.6 above is not reserved, whatever the radius.
  EXPECT_FALSE(CAITeam::IsPositionReserved(squad, 8, Vector3{5, 1.6f, 5}, 100.0f));
  // Radius -1 is the formation line spacing; -0.999 is taken as given.
  CAITuning::Get().SetDefaults();
  ASSERT_EQ(CAITuning::Get().Float(kAITuningFormationLineFormationSpacing), 0.8f);
  EXPECT_TRUE(CAITeam::IsPositionReserved(squad, 8, Vector3{5.7f, 0, 5}, -1.0f));
  EXPECT_FALSE(CAITeam::IsPositionReserved(squad, 8, Vector3{5.7f, 0, 5}, -0.999f));
  EXPECT_FALSE(CAITeam::IsPositionReserved(squad, 8, Vector3{5, 0, 5}, -0.999f));
  CAITeam::ReservePosition(squad, 3, Vector3{1, 0, 1});
  CList<Vector3> out;
  CAITeam::CollectReservedPositions(squad, out);
  ASSERT_EQ(out.Count(), 2);
  EXPECT_EQ(out.Head()->value.x, 5.0f) << "descending key order";
  out.Clear();
  CAITeam::ReleasePosition(squad, 7);
  EXPECT_FALSE(CAITeam::GetReservedPosition(squad, 7, at));
  CAISquad::Delete(squad);
}

TEST_F(TeamAssemblyTest, TheOtherHalfsLeaderIsFoundWithoutSplittingTheTeam) {
  for (int32_t slot = 1; slot <= 4; ++slot)
    AI().AddSoldierToTeam(&Soldier(slot, Vector3{static_cast<float>(slot * 10), 0, 0}), kTeamAssemblyAlpha, false, false, true);
  CAITeam* team = AI().FindTeamByName(kTeamAssemblyAlpha);
  CGameObject use;
  // For the first half, the other half leads with slot 2 (at x = 20).
  EXPECT_TRUE(AI().IsOtherBuddyTeamInReach(0, Vector3{20.5f, 0, 0}, &use, team));
  EXPECT_FALSE(AI().IsOtherBuddyTeamInReach(0, Vector3{40.5f, 0, 0}, &use, team));
  EXPECT_TRUE(AI().IsOtherBuddyTeamInReach(1, Vector3{40, 0, 1}, &use, team));
  EXPECT_FALSE(AI().IsOtherBuddyTeamInReach(-1, Vector3{20, 0, 0}, &use, team));
  EXPECT_FALSE(AI().IsOtherBuddyTeamInReach(0, Vector3{20, 0, 0}, nullptr, team));
  EXPECT_EQ(team->team_flags & kTeamSplit, 0u);
  EXPECT_EQ(team->CountMembers(false), 4);
  ASSERT_TRUE(team->SplitIntoBuddyTeams(true));
  EXPECT_FALSE(AI().IsOtherBuddyTeamInReach(0, Vector3{20, 0, 0}, &use, team));
  EXPECT_EQ(team->buddy_teams[1]->CountMembers(false), 2);
}

TEST_F(TeamAssemblyTest, TheCentroidOfATeamWithoutMembersIsItsLeadersPlace) {
  CAITeam* team = TeamOfSize(2);
  team->GetLeaderSoldier()->GetUnit()->SetPosition(Vector3{4, 0, 0});
  EXPECT_EQ(team->GetCentroid().x, 2.0f);
  CAITeam* lone = AI().CreateTeam(0, CrcStringConst("Lone"), 0, 0, nullptr);
  ASSERT_NE(lone, nullptr);
  EXPECT_EQ(lone->GetCentroid().x, 0.0f);
  lone->leader = team->leader;
  EXPECT_EQ(lone->GetCentroid().x, 4.0f);
  lone->leader = nullptr;
}

TEST_F(TeamAssemblyTest, ATargetWritesFiveHundredFortyFiveValueBitsAndCellZeroReadsAsNone) {
  CAITarget target;
  target.Reset();
  target.side = 2;
  target.point = Vector3{1, 2, 3};
  std::vector<uint8_t> bytes(256);
  CBitBuffer stream(bytes.data(), bytes.size(), false);
  ASSERT_TRUE(target.Serialize(stream, 4));
  EXPECT_EQ(stream.GetPosition(), 545u);
  CAITarget read;
  ASSERT_TRUE(stream.SetPosition(0));
  ASSERT_TRUE(read.Serialize(stream, 5));
  EXPECT_EQ(read.cell, nullptr);
  EXPECT_EQ(read.second_cell, nullptr);
  EXPECT_EQ(read.side, 1);
  EXPECT_EQ(read.point.z, 3.0f);
}

TEST_F(TeamAssemblyTest, OrderHandlersRefuseBadBuddyIndicesAndMissingTeams) {
  TeamOfSize(4);
  CAITeam* team = AI().FindTeamByName(kTeamAssemblyAlpha);
  TeamMoveOrderMessage order;
  order.team = kTeamAssemblyAlpha;
  order.buddy = 2;
  EXPECT_EQ(AI().OnMoveOrder(order), 3);
  EXPECT_EQ(team->team_flags & kTeamSplit, 0u);
  order.team = CrcStringConst("Nobody");
  order.buddy = -1;
  EXPECT_EQ(AI().OnMoveOrder(order), 3);
  // A team that a cinematic holds (fire team without flag bit 9) answers 4.
  order.team = kTeamAssemblyAlpha;
  team->team_flags &= ~uint32_t{kTeamFlag9};
  EXPECT_EQ(AI().OnMoveOrder(order), 4);
  team->team_flags |= kTeamFlag9;
  // Regroup with split, then regroup.
  EXPECT_EQ(AI().OnRegroupOrder(kTeamAssemblyAlpha, true), 3);
  EXPECT_NE(team->team_flags & kTeamSplit, 0u);
  EXPECT_NE(team->team_flags & kTeamHold, 0u);
  EXPECT_EQ(AI().OnRegroupOrder(kTeamAssemblyAlpha, false), 3);
  EXPECT_EQ(team->team_flags & kTeamSplit, 0u);
  EXPECT_EQ(team->CountMembers(false), 4);
  EXPECT_EQ(AI().OnTakeCoverOrder(kTeamAssemblyAlpha, 5), 3);
  EXPECT_EQ(AI().OnFaceOrder(kTeamAssemblyAlpha, Vector3{std::numeric_limits<float>::quiet_NaN(), 0, 0}), 3);
}

TEST_F(TeamAssemblyTest, AMoveWithoutNavigationFailsAndALocalOrderPostsNoVoice) {
  CAITeam* team = TeamOfSize(4);
  CAITarget target;
  target.Reset();
  target.flags |= kTargetLocal;
  target.point = Vector3{5, 0, 5};
  // No navigation world is loaded: no region holds the destination.
  EXPECT_FALSE(AI().ExecuteMoveOrder(CActorHandle::FromActor(team), target));
  EXPECT_EQ(AI().last_move_order.voice_event, 0u);
  EXPECT_FALSE(AI().ExecuteMoveOrder(0, target));
}

TEST_F(TeamAssemblyTest, ALockedTeamAnswersFourAndTheDistanceClassesStartAtTheirDistances) {
  CAITeam* team = TeamOfSize(4);
  ASSERT_NE(team, nullptr);
  TeamMoveOrderMessage order;
  order.team = kTeamAssemblyAlpha;
  order.buddy = -1;
  order.destination = Vector3{5, 0, 5};
  // A fire team without flag 9 is locked, and so is every team while a
  // cinematic plays: the order answers 4 and nothing is done.
  team->team_flags &= ~uint32_t{kTeamFlag9};
  EXPECT_EQ(AI().OnMoveOrder(order), 4);
  team->team_flags |= kTeamFlag9;
  CCinematicManager::Get().playing = 1;
  EXPECT_EQ(AI().OnMoveOrder(order), 4);
  CCinematicManager::Get().playing = 0;
  // Unlocked it is handled (and fails here: no navigation).
  EXPECT_EQ(AI().OnMoveOrder(order), 3);

  const float shorter = CAITuning::Get().Float(kAITuningMovementShortDistance);
  const float medium = CAITuning::Get().Float(kAITuningMovementMediumDistance);
  struct Case {
    float distance;
    int32_t kind;
  };
  for (const Case& c : {Case{0.0f, 0}, Case{std::nextafter(shorter, 0.0f), 0}, Case{shorter, 1},
                        Case{std::nextafter(medium, 0.0f), 1}, Case{medium, 2}, Case{1000.0f, 2}}) {
    EXPECT_EQ(AIMoveDistanceClass(c.distance), c.kind) << c.distance;
  }
}

// A member kind that counts the orders its soldier hears of.
class CountingMemberScript : public CGroupMemberScript {
 public:
  void NotifyOrder() override { ++orders; }
  int orders = 0;
};

TEST_F(TeamAssemblyTest, AMoveOrderToATeamOfOneSoldierTellsHisGroupMemberScript) {
  struct Case {
    int members;
    uint32_t control_kind;
    int expected;
  };
  const Case cases[] = {
      {1, kCoreControlSoldier, 1},  // the only soldier, a member script
      {2, kCoreControlSoldier, 0},  // two soldiers: nobody is told
      {1, kCoreControlVehicle, 0},  // the core's script is not a member's
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.members << " members, control kind " << c.control_kind);
    CountingMemberScript script;
    CCore core;
    core.control_kind = c.control_kind;
    core.SetScript(&script);
    const uint32_t name = CrcString(0, (std::string("Case") + std::to_string(&c - cases)).c_str());
    for (int i = 0; i < c.members; ++i) AI().AddSoldierToTeam(&Soldier(), name, true, false, true);
    CAITeam* team = AI().FindTeamByName(name);
    ASSERT_NE(team, nullptr);
    team->ForEachMemberSoldier([&](CAIActor* member) { static_cast<CAISoldier*>(member)->core = &core; });
    AI().NotifySingleMemberScript(team);
    EXPECT_EQ(script.orders, c.expected);
    team->ForEachMemberSoldier([](CAIActor* member) { static_cast<CAISoldier*>(member)->core = nullptr; });
    core.SetScript(nullptr);
  }
}

// The member setters reach every soldier of a split team through its buddy
// teams (its own list is empty), except the flag-A-10 clear, which touches
// the team's own list only.
TEST_F(TeamAssemblyTest, MemberSettersReachTheBuddyTeamsOfASplitTeam) {
  CAITeam* team = TeamOfSize(4);
  ASSERT_NE(team, nullptr);
  ASSERT_TRUE(team->SplitIntoBuddyTeams(true));
  ASSERT_EQ(team->CountMembers(false), 0);
  ASSERT_EQ(team->CountMembers(true), 4);
  std::vector<CAISoldier*> all;
  for (CAIBuddyTeam* buddy : team->buddy_teams)
    buddy->ForEachMemberSoldier([&](CAIActor* m) { all.push_back(static_cast<CAISoldier*>(m)); });
  ASSERT_EQ(all.size(), 4u);
  struct Setter {
    const char* name;
    void (CAITeam::*set)(bool);
    uint32_t CAISoldier::*word;
    uint32_t bit;
  };
  const Setter setters[] = {
      {"fire on move", &CAITeam::SetMembersFireOnMove, &CAISoldier::flag_b, 1u << 7},
      {"flag B 8", &CAITeam::SetMembersFlagB8, &CAISoldier::flag_b, 1u << 8},
      {"self-preservation", &CAITeam::SetMembersSelfPreservation, &CAISoldier::flag_a, 1u << 15},
      {"no self-preservation", &CAITeam::SetMembersNoSelfPreservation, &CAISoldier::flag_a, 1u << 16},
      {"needs line of sight", &CAITeam::SetMembersNeedLineOfSight, &CAISoldier::flag_a, 1u << 27},
  };
  for (const Setter& setter : setters) {
    SCOPED_TRACE(setter.name);
    (team->*setter.set)(true);
    for (CAISoldier* soldier : all) EXPECT_NE(soldier->*setter.word & setter.bit, 0u);
    (team->*setter.set)(false);
    for (CAISoldier* soldier : all) EXPECT_EQ(soldier->*setter.word & setter.bit, 0u);
  }
  team->SetMembersFovCosine(0.25f);
  for (CAISoldier* soldier : all) EXPECT_EQ(soldier->view_cone, 0.25f);
  for (CAISoldier* soldier : all) soldier->flag_a |= 1u << 10;
  team->ClearMembersFlagA10();
  for (CAISoldier* soldier : all) EXPECT_NE(soldier->flag_a & (1u << 10), 0u) << "not on the team's own list";
  team->buddy_teams[0]->ClearMembersFlagA10();
  int cleared = 0;
  for (CAISoldier* soldier : all) cleared += (soldier->flag_a & (1u << 10)) == 0 ? 1 : 0;
  EXPECT_EQ(cleared, team->buddy_teams[0]->CountMembers(false));
}

// All-tests answer true and any-tests false for a team without member
// soldiers; one member that fails (passes) decides them wherever it stands.
TEST_F(TeamAssemblyTest, AllAndAnyTestsOfEmptyAndSplitTeams) {
  CAITeam* empty = AI().CreateTeam(0, CrcStringConst("Empty"), 0, 0, nullptr);
  ASSERT_NE(empty, nullptr);
  EXPECT_TRUE(empty->AllMembersFlagA26());
  EXPECT_TRUE(empty->AreAllMembersIdle());
  EXPECT_TRUE(empty->AreAllMembersInPose(3));
  EXPECT_TRUE(empty->AreMembersSelfPreserving());
  EXPECT_FALSE(empty->IsAnyMemberPlayingAction());
  EXPECT_FALSE(empty->IsAnyMemberFiring());
  EXPECT_FALSE(empty->IsAnyMemberNotFiring());
  EXPECT_FALSE(empty->IsAnyMemberUsingFrontCone(true));
  EXPECT_FALSE(empty->HasActiveActionAnywhere());
  EXPECT_FALSE(empty->HasMemberViewCone());
  EXPECT_EQ(empty->FindFreeMemberNearAndInFront(nullptr, Vector3{0, 0, 0}, nullptr, 100.0f), nullptr);

  CAITeam* team = TeamOfSize(4);
  ASSERT_TRUE(team->SplitIntoBuddyTeams(true));
  std::vector<CAISoldier*> all;
  for (CAIBuddyTeam* buddy : team->buddy_teams)
    buddy->ForEachMemberSoldier([&](CAIActor* m) { all.push_back(static_cast<CAISoldier*>(m)); });
  for (CAISoldier* soldier : all) soldier->flag_a |= 1u << 26;
  EXPECT_TRUE(team->AllMembersFlagA26());
  all.back()->flag_a &= ~(1u << 26);
  EXPECT_FALSE(team->AllMembersFlagA26());
  // Soldiers without a character have no clip in front: idle, playing none.
  EXPECT_TRUE(team->AreAllMembersIdle());
  EXPECT_FALSE(team->IsAnyMemberPlayingAction());
  // Nobody fires: every member is one not firing.
  EXPECT_FALSE(team->IsAnyMemberFiring());
  EXPECT_TRUE(team->IsAnyMemberNotFiring());
  // The front cone of a member of the second buddy team: seen through the
  // buddy teams only when they are asked for.
  for (CAISoldier* soldier : all) soldier->threat_list.sensing_flags &= ~uint32_t{kSenseFrontCone};
  all.back()->threat_list.sensing_flags |= kSenseFrontCone;
  EXPECT_TRUE(team->IsAnyMemberUsingFrontCone(true));
  EXPECT_FALSE(team->IsAnyMemberUsingFrontCone(false));
  for (CAISoldier* soldier : all) soldier->sight.flags &= ~0x1u;
  EXPECT_FALSE(team->HasMemberViewCone());
  all.front()->sight.flags |= 0x1u;
  EXPECT_TRUE(team->HasMemberViewCone());
  // The first free soldier of a buddy team's own list near the point; the
  // excluded one and a busy one are passed over.
  CAIBuddyTeam* first = team->buddy_teams[0];
  std::vector<CAISoldier*> own;
  first->ForEachMemberSoldier([&](CAIActor* m) { own.push_back(static_cast<CAISoldier*>(m)); });
  ASSERT_EQ(own.size(), 2u);
  EXPECT_EQ(first->FindFreeMemberNearAndInFront(own[0], Vector3{0, 0, 0}, nullptr, 100.0f), own[1]);
  own[1]->flag_a |= 1u << 8;
  EXPECT_EQ(first->FindFreeMemberNearAndInFront(own[0], Vector3{0, 0, 0}, nullptr, 100.0f), nullptr);
  own[1]->flag_a &= ~(1u << 8);
  EXPECT_EQ(first->FindFreeMemberNearAndInFront(nullptr, Vector3{500, 0, 0}, nullptr, 1.0f), nullptr);
}

// The squad collects the member cores of each of its fire teams once (the
// buddy teams' handles are passed over, their members come with their fire
// team), up to the capacity; it reserves a formation's assigned slot points
// under the members standing in them.
TEST_F(TeamAssemblyTest, TheSquadCollectsItsFireTeamsMemberCoresOnceAndReservesAFormationsSlots) {
  CAITeam* team = TeamOfSize(4);
  ASSERT_NE(team, nullptr);
  CCore cores[4];
  std::vector<CAISoldier*> soldiers;
  team->ForEachMemberSoldier([&](CAIActor* member) { soldiers.push_back(static_cast<CAISoldier*>(member)); });
  ASSERT_EQ(soldiers.size(), 4u);
  for (size_t i = 0; i < soldiers.size(); ++i) soldiers[i]->core = &cores[i];
  CAISquad* squad = AI().FindSquadByName(kTeamAssemblyDefault);
  ASSERT_NE(squad, nullptr);
  CCore* out[8] = {};
  EXPECT_EQ(squad->CollectMembers(out, 8), 4);
  for (const CCore& core : cores) EXPECT_NE(std::find(out, out + 4, &core), out + 4);
  EXPECT_EQ(squad->CollectMembers(out, 3), 3);
  ASSERT_TRUE(team->SplitIntoBuddyTeams(true));
  EXPECT_EQ(squad->CollectMembers(out, 8), 4);
  team->MergeBuddyTeams();

  // A line formation at (10, 0, 20): slots 0 and 1 assigned to the members
  // standing in them, slot 2 assigned to nobody, slot 3 not assigned.
  CAIFormation formation;
  formation.owner = CActorHandle::FromActor(team);
  formation.anchor = Vector3{10.0f, 0.0f, 20.0f};
  for (int slot = 0; slot < CAIFormation::kSlots; ++slot) {
    formation.offsets[slot] = Vector3{static_cast<float>(slot), 0.0f, 0.0f};
    formation.active[slot] = 1;
    formation.assigned[slot] = slot < 3 ? 1 : 0;
  }
  for (CAISoldier* soldier : soldiers) soldier->order_word = 0xFFFF;
  soldiers[0]->order_word = 0;
  soldiers[1]->order_word = 1;
  squad->ReserveFormationPositions(formation, team);
  Vector3 at{0, 0, 0};
  ASSERT_TRUE(CAITeam::GetReservedPosition(squad, soldiers[0]->unique_id, at));
  EXPECT_EQ(at.x, 10.0f);
  ASSERT_TRUE(CAITeam::GetReservedPosition(squad, soldiers[1]->unique_id, at));
  EXPECT_EQ(at.x, 11.0f);
  EXPECT_EQ(at.z, 20.0f);
  EXPECT_FALSE(CAITeam::GetReservedPosition(squad, soldiers[2]->unique_id, at));
  EXPECT_EQ(squad->reserved_positions.Count(), 2);
  // Reserved again, a member's point is overwritten.
  formation.anchor.x = 30.0f;
  squad->ReserveFormationPositions(formation, team);
  ASSERT_TRUE(CAITeam::GetReservedPosition(squad, soldiers[0]->unique_id, at));
  EXPECT_EQ(at.x, 30.0f);
  EXPECT_EQ(squad->reserved_positions.Count(), 2);
  for (CAISoldier* soldier : soldiers) soldier->core = nullptr;
}

class PosseMemberScript : public CGroupMemberScript {
 public:
  bool IsPosse() const override { return true; }
};

// The halt counter is the fire team's, also set through a buddy team; the
// members' stress rises and falls within 0 and 100 only while the stress
// switch is on; a member is scripted when its core is a soldier's or a
// civilian's and its member script is bound or follows as a posse member.
TEST_F(TeamAssemblyTest, HaltCounterStressSwitchAndScriptedMembers) {
  CAITeam* team = TeamOfSize(4);
  ASSERT_NE(team, nullptr);
  ASSERT_TRUE(team->SplitIntoBuddyTeams(true));
  team->buddy_teams[1]->SetHaltCounter(3);
  EXPECT_EQ(team->running_count, 3);
  EXPECT_EQ(team->buddy_teams[1]->running_count, 0);
  team->SetHaltCounter(0);
  EXPECT_EQ(team->running_count, 0);

  std::vector<CAISoldier*> all;
  for (CAIBuddyTeam* buddy : team->buddy_teams)
    buddy->ForEachMemberSoldier([&](CAIActor* m) { all.push_back(static_cast<CAISoldier*>(m)); });
  ASSERT_EQ(all.size(), 4u);
  for (CAISoldier* soldier : all) soldier->stress = 10.0f;
  team->AddMembersStress(30.0f);
  for (CAISoldier* soldier : all) EXPECT_EQ(soldier->stress, 40.0f);
  team->AddMembersStress(90.0f);
  for (CAISoldier* soldier : all) EXPECT_EQ(soldier->stress, 100.0f);
  team->AddMembersStress(-250.0f);
  for (CAISoldier* soldier : all) EXPECT_EQ(soldier->stress, 0.0f);
  AI().stress_switch = false;
  team->AddMembersStress(30.0f);
  for (CAISoldier* soldier : all) EXPECT_EQ(soldier->stress, 0.0f);
  AI().stress_switch = true;

  struct Case {
    uint32_t control_kind;
    bool posse;
    bool scripted;
  };
  const Case cases[] = {
      {kCoreControlSoldier, true, true},
      {kCoreControlCivilian, true, true},
      {kCoreControlVehicle, true, false},  // the core's script is no member's
      {kCoreControlSoldier, false, false},  // a plain member script: neither bound nor posse
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "control kind " << c.control_kind << ", posse " << c.posse);
    PosseMemberScript posse;
    CGroupMemberScript plain;
    CCore core;
    core.control_kind = c.control_kind;
    core.SetScript(c.posse ? static_cast<CGroupMemberScript*>(&posse) : &plain);
    all[2]->core = &core;
    EXPECT_EQ(team->IsAnyMemberScripted(), c.scripted);
    all[2]->core = nullptr;
    core.SetScript(nullptr);
  }
  EXPECT_FALSE(team->IsAnyMemberScripted());

  // No line-of-sight action and no move in formation: no sequencer, built.
  uint8_t built = 0;
  EXPECT_EQ(team->GetActionMoveSequencer(&built), nullptr);
  EXPECT_EQ(built, 1);
  EXPECT_TRUE(team->IsLOSPlanReady());
  // Soldiers without a weapon add no fire bonus.
  EXPECT_EQ(team->GetFireBonus(), 0.0f);
}

}  // namespace

