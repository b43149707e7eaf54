// The AI manager: the handle table's counters, the squads made from the
// factions, the look-ups and collections, the checksum, the late update and
// the target-lost marking.
#include "ai/ai_manager.h"

#include <gtest/gtest.h>

#include <vector>

#include "ai/actor_handle.h"
#include "ai/ai_squad.h"
#include "ai/ai_team.h"
#include "ai/ai_test_support.h"
#include "core/text/crc_string.h"
#include "physics/physics_manager.h"
#include "rules/rules_services.h"
#include "world/core.h"

namespace {

// Empties the faction manager before and after each test, because it is a singleton and one test's
// factions would otherwise still be there in the next. A test that needs squads calls
// DefineFactions and then SetupLevel, which builds the squads from the factions, and only then
// recruits soldiers.
class AIManagerTest : public AITest {
 protected:
  void SetUp() override {
    AITest::SetUp();
    CFactionManager::Get().Reset();
  }
  void TearDown() override {
    AITest::TearDown();
    CFactionManager::Get().Reset();
  }
  // Replaces whatever factions there were, with no fire teams preset. The order of the names
  // matters, since SetupLevel numbers the sides by it.
  static void DefineFactions(std::initializer_list<const char*> names) {
    CFactionManager& factions = CFactionManager::Get();
    factions.Reset();
    const uint32_t no_teams[kFireTeams] = {};
    for (const char* name : names)
      factions.CreateFaction(CrcString(0, name), CList<uint32_t>{}, kDefaultFactionColour, no_teams, 0, 0, 0, false);
  }
  // A soldier of the faction put into the team as the level's units are.
  CAISoldier& Recruit(uint32_t team, uint32_t faction, const Vector3& at) {
    // The faction and position are set before the soldier joins. Joining a team that does not
    // exist yet creates it together with its buddy teams, so a test need not make the team first.
    CAISoldier& soldier = NewSoldier();
    soldier.GetUnit()->faction_hash = faction;
    soldier.GetUnit()->SetPosition(at);
    soldier.InitSoldier(0, 0);
    CAIManager::Get().AddSoldierToTeam(&soldier, team, true, false, true);
    return soldier;
  }
};

constexpr uint32_t kAlpha = CrcStringConst("Alpha");

TEST_F(AIManagerTest, AFreshTableHandsOut0x100ThenAfterDeletion0x200AndTheStaleHandleResolvesToNothing) {
  CTeamTable& table = CAIManager::Get().team_table;
  // The exact handle values depend on counters that rise as teams come and go, so the table is put
  // back to its start.
  table.Init();
  const uint32_t first = table.GetOrCreateTeam(kAlpha);
  EXPECT_EQ(first, 0x100u);
  table.DeleteTeam(first);
  const uint32_t second = table.GetOrCreateTeam(CrcStringConst("Bravo"));
  // The low byte is 0 again while the part above it has gone from 1 to 2. That difference is what
  // lets the old handle be told from the new one.
  EXPECT_EQ(second, 0x200u);
  EXPECT_EQ(CActorHandle::Resolve(first), nullptr);
  EXPECT_NE(CActorHandle::Resolve(second), nullptr);
  // Zero stands for no actor, so it can be used as an empty handle.
  EXPECT_EQ(CActorHandle::FromActor(nullptr), 0u);
}

TEST_F(AIManagerTest, ABuddyTeamIsFoundByItsOwnName) {
  // The team's hash is passed in as the starting value, so the result is the hash of the joined
  // name, "Alpha_BT0", without building that string.
  EXPECT_EQ(CrcString(kAlpha, "_BT0"), 0x7355F129u);
  EXPECT_EQ(CrcString(kAlpha, "_BT1"), 0x7794EC9Eu);
  CAISoldier& soldier = Recruit(kAlpha, CrcStringConst("Allies"), Vector3{0, 0, 0});
  CAITeam* found = CAIManager::Get().FindTeamByName(0x7355F129u);
  ASSERT_NE(found, nullptr);
  EXPECT_TRUE(found->IsBuddyTeam());
  EXPECT_EQ(found->GetFireTeam(), soldier.GetTeam());
  // The second buddy team exists too, although only one soldier has been recruited.
  EXPECT_EQ(CAIManager::Get().FindTeamByName(0x7794EC9Eu), soldier.GetTeam()->buddy_teams[1]);
}

TEST_F(AIManagerTest, FactionsABCGiveTheSquadsCBAWithSides210) {
  DefineFactions({"A", "B", "C"});
  CAIManager::Get().SetupLevel();
  std::vector<uint32_t> names;
  std::vector<uint32_t> sides;
  for (const CAISquad* squad : CAIManager::Get().Squads()) {
    names.push_back(squad->name_hash);
    sides.push_back(squad->side);
  }
  // Sides follow the order of definition, A 0, B 1 and C 2, but the squad list runs from the last
  // faction to the first.
  EXPECT_EQ(names, (std::vector<uint32_t>{CrcStringConst("C"), CrcStringConst("B"), CrcStringConst("A")}));
  EXPECT_EQ(sides, (std::vector<uint32_t>{2, 1, 0}));
}

TEST_F(AIManagerTest, WithNothingInTheLevelTheChecksumIsThePhysicsChecksum) {
  // The AI part must add nothing when there are no soldiers or teams, not even a changed starting
  // value.
  EXPECT_EQ(CAIManager::Get().ComputeChecksum(), ComputeSoldierPhysicsChecksum(CPhysicsManager::Get()));
}

TEST_F(AIManagerTest, CollectionsWalkUnassignedUnitsThenTeamsAndTheNearOneIsStrict) {
  DefineFactions({"Allies"});
  CAIManager::Get().SetupLevel();
  CAISoldier& loose = NewSoldier();
  loose.GetUnit()->SetPosition(Vector3{0, 0, 0});
  CAIManager::Get().AddUnassignedUnit(loose.GetUnit());
  CAISoldier& a = Recruit(kAlpha, CrcStringConst("Allies"), Vector3{1, 0, 0});
  CAISoldier& b = Recruit(kAlpha, CrcStringConst("Allies"), Vector3{2, 0, 0});
  CAISoldier& c = Recruit(kAlpha, CrcStringConst("Allies"), Vector3{0.5f, 0, 0});
  // Down but still listed: only its state changes, the team keeps it.
  c.ApplyCharacterHealthState(2);

  CGameObject* units[8];
  // One unassigned unit and three team members, the downed one included. The order is loose, c, b,
  // a.
  ASSERT_EQ(CAIManager::Get().GetSoldierUnits(units, 8), 4);
  EXPECT_EQ(units[0], loose.GetUnit());
  // Members join at the head of the team's list.
  EXPECT_EQ(units[1], c.GetUnit());
  EXPECT_EQ(units[3], a.GetUnit());
  // The size of the array limits both what is written and the count returned.
  EXPECT_EQ(CAIManager::Get().GetSoldierUnits(units, 2), 2);
  EXPECT_EQ(CAIManager::Get().GetAllUnits(units, 8), 4);

  CList<CGameObject*> list;
  CAIManager::Get().CollectSoldierUnits(list);
  ASSERT_EQ(list.Count(), 4);
  EXPECT_EQ(list.Head()->value, a.GetUnit());  // pushed at the front: reverse order
  EXPECT_EQ(list.Tail()->value, loose.GetUnit());
  // The list is reused below, and the collecting calls add to what they are given.
  list.Clear();

  // Radius 2 from the origin: b stands on the edge (left out), c is down.
  CAIManager::Get().CollectSoldierUnitsNear(Vector3{0, 0, 0}, 2.0f, list);
  std::vector<CGameObject*> near;
  for (CGameObject* unit : list) near.push_back(unit);
  // The distances are 0 for loose, 0.5 for c, 1 for a and 2 for b. Two remain, again in reverse
  // order of the walk.
  EXPECT_EQ(near, (std::vector<CGameObject*>{a.GetUnit(), loose.GetUnit()}));
  list.Clear();
  (void)b;

  CList<uint32_t> handles;
  CAIManager::Get().CollectTeamHandles(handles);
  EXPECT_EQ(handles.Count(), 3);  // the fire team and its two buddy teams
  EXPECT_EQ(CActorHandle::Resolve(handles.Head()->value)->name_hash, kAlpha);
  handles.Clear();
  // The first recruit leads, even though later members stand ahead of it in the team's list.
  EXPECT_EQ(CAIManager::Get().GetTeamLeaderSoldier(kAlpha), &a);
}

TEST_F(AIManagerTest, TheLateUpdateHandsTheViewToTheRunningActionsOfUnitsAndTeams) {
  DefineFactions({"Allies"});
  CAIManager::Get().SetupLevel();
  CAISoldier& loose = NewSoldier();
  CAIManager::Get().AddUnassignedUnit(loose.GetUnit());
  CAISoldier& member = Recruit(kAlpha, CrcStringConst("Allies"), Vector3{1, 0, 0});
  CAIActionHandle h1;
  CAIActionHandle h2;
  ProbeAction* on_loose = QueueProbe(loose, &h1);
  ProbeAction* on_member = QueueProbe(member, &h2);
  ASSERT_EQ(loose.AddAction(h1, kChannelKindCode, nullptr, false), 0);
  ASSERT_EQ(member.AddAction(h2, kChannelKindCode, nullptr, false), 0);
  // Only the address is compared, so any distinct pointer will do. It does not point to a real
  // camera and must not be read through.
  const auto* view = reinterpret_cast<const VornCamera*>(&member);
  // No update has run, so both probes are list heads that have not been started, and the view
  // still reaches them.
  CAIManager::Get().LateUpdate(view);
  EXPECT_EQ(on_loose->views, 1);
  EXPECT_EQ(on_member->views, 1);
  EXPECT_EQ(on_member->last_view, view);
  for (int list = 0; list < CAIActor::kListCount; ++list) {
    loose.List(list).Clear();
    member.List(list).Clear();
  }
}

TEST_F(AIManagerTest, TheTargetIsMarkedLostForTheCurrentFactionsSoldiersOnly) {
  CAISoldier& target = NewSoldier();
  // Without faction nothing happens.
  CFactionManager::Get().Reset();
  // There is nothing to check afterwards; the call just has to return when no current faction can
  // be found.
  CAIManager::Get().MarkTargetLostForFaction(&target);

  DefineFactions({"Allies"});
  // DefineFactions resets the manager, so the default faction is named after it. This is the
  // faction whose soldiers the marking goes through.
  CFactionManager::Get().default_name = CrcStringConst("Allies");
  CAIManager::Get().SetupLevel();
  CAISoldier& watcher = Recruit(kAlpha, CrcStringConst("Allies"), Vector3{0, 0, 0});
  CCore target_core(0x54415247u, &target);
  target.core = &target_core;
  CAIThreatEntry entry;
  entry.target_id = target_core.entity_id;
  // A timer above zero makes it visible that the marking sets it back to 0.
  entry.lost_timer = 3.0f;
  watcher.threat_list.Add(entry);
  CAIManager::Get().MarkTargetLostForFaction(&target);
  const CAIThreatEntry& marked = watcher.threat_list.Entries().Head()->value;
  EXPECT_EQ(marked.flags & (kThreatLost | kThreatHidden), kThreatLost | kThreatHidden);
  EXPECT_EQ(marked.lost_timer, 0.0f);
  watcher.threat_list.Clear();
}

TEST_F(AIManagerTest, TheRegroupAndUnitPointOrdersAnswerAndLeaveMissingOrUnheldUnitsAlone) {
  // The answer is 3 whether or not the order did anything, so the checks below look at the team's
  // flags to tell the cases apart.
  EXPECT_EQ(CAIManager::Get().OnRegroupOrder(kAlpha, true), 3);  // no such team
  CAISoldier& soldier = Recruit(kAlpha, CrcStringConst("Allies"), Vector3{0, 0, 0});
  CAITeam* team = soldier.GetTeam();
  const uint32_t flags = team->team_flags;
  // Dead but still listed (a change of health takes it out of the team
  // itself; here only its state changes).
  soldier.ApplyCharacterHealthState(4);
  EXPECT_EQ(CAIManager::Get().OnRegroupOrder(kAlpha, true), 3);  // incapacitated: nothing
  EXPECT_EQ(team->team_flags, flags);
  soldier.ApplyCharacterHealthState(0);
  EXPECT_EQ(CAIManager::Get().OnRegroupOrder(kAlpha, true), 3);
  // Only the hold flag is added; the team's other flags stay as they were.
  EXPECT_EQ(team->team_flags, flags | kTeamHold);

  // From a peer: a unit without an AI soldier, or one no behaviour holds.
  CGameObject bare;
  // Comparing the checksum before and after shows that the refused orders changed nothing it
  // covers.
  const uint32_t checksum = CAIManager::Get().ComputeChecksum();
  EXPECT_EQ(CAIManager::Get().OnUnitPointOrder(true, nullptr, false, Vector3{}), 4);
  EXPECT_EQ(CAIManager::Get().OnUnitPointOrder(false, &bare, true, Vector3{1, 0, 1}), 4);
  EXPECT_EQ(CAIManager::Get().OnUnitPointOrder(false, soldier.GetUnit(), true, Vector3{1, 0, 1}), 4);
  EXPECT_EQ(CAIManager::Get().ComputeChecksum(), checksum);
}

TEST_F(AIManagerTest, TeardownLetsGoOfTheUnassignedUnitsAndTheTeams) {
  DefineFactions({"Allies"});
  CAIManager::Get().SetupLevel();
  CAISoldier& loose = NewSoldier();
  CAIManager::Get().AddUnassignedUnit(loose.GetUnit());
  Recruit(kAlpha, CrcStringConst("Allies"), Vector3{0, 0, 0});
  // The handle is taken while the team can still be found by name. Afterwards it serves to show
  // that an old handle leads nowhere once the level is gone.
  const uint32_t handle = CActorHandle::FromActor(CAIManager::Get().FindTeamByName(kAlpha));
  ASSERT_NE(handle, 0u);
  CAIManager::Get().TeardownLevel();
  EXPECT_TRUE(CAIManager::Get().UnassignedUnits().IsEmpty());
  EXPECT_TRUE(CAIManager::Get().Squads().IsEmpty());
  EXPECT_EQ(CAIManager::Get().team_table.TeamCount(), 0);
  EXPECT_EQ(CActorHandle::Resolve(handle), nullptr);
}

}  // namespace
