// The unit status panel's list and placement: 28 entries at most, a removal
// moves the last entry into the gap, and team and vehicle callouts off the
// left or right edge stack from y 84 in steps of 20, raised by 10.
#include <gtest/gtest.h>

#include "ai/ai_soldier.h"
#include "ai/actor_handle.h"
#include "ai/ai_manager.h"
#include "ai/ai_team.h"
#include "ai/ai_vehicle.h"
#include "hud/fire_team_services.h"
#include "hud/hud_controller.h"
#include "hud/hud_units_test_support.h"
#include "hud/unit_roster.h"
#include "hud/unit_status_panel.h"

namespace {

class UnitStatusPanelTest : public ::testing::Test {
 protected:
  void SetUp() override { CUnitStatusPanel::Get().Reset(); }
  void TearDown() override { CUnitStatusPanel::Get().Reset(); }
};

TEST_F(UnitStatusPanelTest, TheTwentyNinthEntryIsRefusedAndARemovalSwapsWithTheLast) {
  CUnitStatusPanel& panel = CUnitStatusPanel::Get();
  for (uint32_t i = 0; i < 28; ++i) {
    CUnitStatusPanel::Entry* entry = panel.AllocEntry();
    ASSERT_NE(entry, nullptr) << i;
    entry->unit = 100 + i;
    entry->kind = static_cast<int32_t>(i % 3);
  }
  EXPECT_EQ(panel.AllocEntry(), nullptr);
  EXPECT_EQ(panel.count, 28);
  panel.Reset();
  for (uint32_t i = 0; i < 10; ++i) {
    CUnitStatusPanel::Entry* entry = panel.AllocEntry();
    entry->unit = 100 + i;
    entry->callout.label_key = 7000 + i;
    entry->callout.x = static_cast<int32_t>(i);
  }
  panel.RemoveAt(3);
  ASSERT_EQ(panel.count, 9);
  EXPECT_EQ(panel.entries[3].unit, 109u);
  EXPECT_EQ(panel.entries[3].callout.label_key, 7009u);
  EXPECT_EQ(panel.entries[3].callout.x, 9);
  // The freed slot is cleared for the next entry.
  EXPECT_EQ(panel.entries[9].unit, 0u);
  panel.RemoveAt(8);
  EXPECT_EQ(panel.count, 8);
  EXPECT_EQ(panel.entries[7].unit, 107u);
  panel.RemoveAt(8);
  panel.RemoveAt(-1);
  EXPECT_EQ(panel.count, 8);
}

TEST_F(UnitStatusPanelTest, CalloutsOffTheSidesStackAndOthersTakeTheirPoint) {
  struct Case {
    const char* what;
    int32_t kind;
    int32_t side;
    float point[2];
    int32_t x, y, direction;
    bool seen;
  };
  const Case cases[] = {
      {"team left, first", CUnitStatusPanel::kTeam, 3, {64.0f, 300.0f}, 64, 84 - 10, 3, false},
      {"team left, second", CUnitStatusPanel::kTeam, 3, {64.0f, 120.0f}, 64, 104 - 10, 3, false},
      {"vehicle right, first", CUnitStatusPanel::kVehicle, 1, {576.0f, 200.0f}, 576, 84 - 10, 1, false},
      {"soldier left, never stacks", CUnitStatusPanel::kSoldier, 3, {64.0f, 74.0f}, 64, 64, 3, false},
      {"on screen, rounded", CUnitStatusPanel::kTeam, 4, {319.6f, 239.5f}, 320, 230, 2, true},
      {"top edge", CUnitStatusPanel::kTeam, 0, {100.2f, 48.0f}, 100, 38, 0, false},
      {"bottom edge", CUnitStatusPanel::kTeam, 2, {100.0f, 432.0f}, 100, 422, 2, false},
  };
  int32_t left = 0, right = 0;
  for (const Case& c : cases) {
    CUnitStatusPanel::Entry entry;
    entry.kind = c.kind;
    PlaceCallout(entry, c.side, c.point, &left, &right);
    EXPECT_EQ(entry.callout.x, c.x) << c.what;
    EXPECT_EQ(entry.callout.y, c.y) << c.what;
    EXPECT_EQ(entry.callout.direction, c.direction) << c.what;
    EXPECT_EQ((entry.state & CUnitStatusPanel::kSeen) != 0, c.seen) << c.what;
  }
  EXPECT_EQ(left, 2);
  EXPECT_EQ(right, 1);
}

}  // namespace

namespace {

// The panel over units of the local player: entries made through a
// soldier, kept while their units live, and what the focus shows.
class UnitStatusPanelUnitsTest : public HUDUnitsTest {
 protected:
  void SetUp() override {
    HUDUnitsTest::SetUp();
    CUnitStatusPanel::Get().Reset();
    CUnitRoster::Get().mode = 0;
    CHUDController::Get().SetControlledUnit(nullptr, 0, false, false, true);
  }
  void TearDown() override {
    CHUDController::Get().SetControlledUnit(nullptr, 0, false, false, true);
    CUnitStatusPanel::Get().focus = 0;
    CUnitStatusPanel::Get().Reset();
    HUDUnitsTest::TearDown();
  }
  // A unit of the local player, his faction's on its core too.
  CCore* Own(uint32_t id, const Vector3& at, uint32_t team) {
    CCore* core = OwnUnit(id, at, team);
    core->faction = kAllies;
    return core;
  }
  static int32_t Count(int32_t kind) {
    const CUnitStatusPanel& panel = CUnitStatusPanel::Get();
    int32_t n = 0;
    for (int32_t i = 0; i < panel.count; ++i) n += panel.entries[i].kind == kind;
    return n;
  }
};

TEST_F(UnitStatusPanelUnitsTest, ASoldierBringsHisTeamAndItsBuddyTeamsOnceAndHisTeamMatesOnlyThemselves) {
  CCore* leader = Own(0x601, Vector3(0.0f, 0.0f, 10.0f), kAlpha);
  CCore* mate = Own(0x602, Vector3(1.0f, 0.0f, 10.0f), kAlpha);
  CAITeam* team = Soldier(leader)->GetTeam();
  ASSERT_NE(team, nullptr);
  const int32_t buddy_teams = (team->buddy_teams[0] != nullptr) + (team->buddy_teams[1] != nullptr);
  CUnitStatusPanel& panel = CUnitStatusPanel::Get();
  panel.AddSoldier(leader);
  EXPECT_EQ(Count(CUnitStatusPanel::kSoldier), 1);
  EXPECT_EQ(Count(CUnitStatusPanel::kTeam), 1 + buddy_teams);
  // The team entry stands at its leader.
  ASSERT_EQ(panel.entries[1].kind, CUnitStatusPanel::kTeam);
  EXPECT_EQ(panel.entries[1].unit, UnitKeyOf(team->GetLeaderSoldier()->core));
  panel.AddSoldier(mate);
  EXPECT_EQ(Count(CUnitStatusPanel::kSoldier), 2);
  EXPECT_EQ(Count(CUnitStatusPanel::kTeam), 1 + buddy_teams);
  // The same soldier again adds nothing.
  panel.AddSoldier(mate);
  EXPECT_EQ(panel.count, 3 + buddy_teams);
  // A unit of another faction is no unit of the panel.
  CCore* stranger = Unit(0x603, Vector3(2.0f, 0.0f, 10.0f));
  stranger->faction = CrcStringConst("Axis");
  Soldier(stranger)->GetUnit()->faction_hash = CrcStringConst("Axis");
  panel.AddSoldier(stranger);
  EXPECT_EQ(panel.count, 3 + buddy_teams);
  EXPECT_EQ(panel.FindUnit(stranger), nullptr);
}

TEST_F(UnitStatusPanelUnitsTest, AGoneSoldiersEntryIsDroppedAndTheLastTakesItsPlace) {
  CCore* first = Own(0x701, Vector3(0.0f, 0.0f, 10.0f), 0);
  CCore* second = Own(0x702, Vector3(1.0f, 0.0f, 10.0f), 0);
  CCore* third = Own(0x703, Vector3(2.0f, 0.0f, 10.0f), 0);
  CUnitStatusPanel& panel = CUnitStatusPanel::Get();
  for (CCore* unit : {first, second, third}) panel.AddSoldier(unit);
  ASSERT_EQ(panel.count, 3);
  CHUDController::Get().SetControlledUnit(first, 0, false, false, true);
  panel.Update(1.0f / 30.0f);
  ASSERT_EQ(panel.count, 3);
  // The second entry's unit is gone (no live core holds its key).
  panel.entries[1].unit = 0x7FF;
  ASSERT_EQ(FindCoreByKey(0x7FF), nullptr);
  panel.Update(1.0f / 30.0f);
  ASSERT_EQ(panel.count, 2);
  EXPECT_EQ(panel.entries[0].unit, UnitKeyOf(first));
  EXPECT_EQ(panel.entries[1].unit, UnitKeyOf(third));
  EXPECT_EQ(panel.FindUnit(second), nullptr);
  // The freed place is cleared.
  EXPECT_EQ(panel.entries[2].unit, 0u);
}

TEST_F(UnitStatusPanelUnitsTest, TheFocusHidesTeamCalloutsAndShowsTheControlledSoldiersOwn) {
  CCore* leader = Own(0x801, Vector3(0.0f, 0.0f, 10.0f), kAlpha);
  Own(0x802, Vector3(1.0f, 0.0f, 10.0f), kBravo);
  CUnitStatusPanel& panel = CUnitStatusPanel::Get();
  panel.AddSoldier(leader);
  panel.AddTeam(CAIManager::Get().FindTeamByName(kBravo));
  CHUDController::Get().SetControlledUnit(leader, 0, false, false, true);
  auto hidden = [&panel](int32_t i) { return (panel.entries[i].callout.flags & CHUDCallout::kHidden) != 0; };
  auto bravo_entry = [&panel]() {
    for (int32_t i = 0; i < panel.count; ++i)
      if (panel.entries[i].kind == CUnitStatusPanel::kTeam &&
          CActorHandle::Resolve(panel.entries[i].team) == CAIManager::Get().FindTeamByName(kBravo))
        return i;
    return -1;
  };
  ASSERT_GE(bravo_entry(), 0);
  panel.Update(1.0f / 30.0f);
  // Without the focus Bravo's callout shows and the controlled soldier's,
  // never seen on screen, hides. (Alpha's own team entry is the controlled
  // team's: inactive and hidden.)
  int32_t bravo = bravo_entry();
  ASSERT_GE(bravo, 0);
  EXPECT_NE(panel.entries[bravo].state & CUnitStatusPanel::kActive, 0u);
  EXPECT_FALSE(hidden(bravo));
  EXPECT_TRUE(hidden(0));
  panel.focus = 1;
  panel.Update(1.0f / 30.0f);
  bravo = bravo_entry();
  ASSERT_GE(bravo, 0);
  EXPECT_TRUE(hidden(bravo));
  EXPECT_FALSE(hidden(0));
  EXPECT_EQ(panel.entries[0].unit, UnitKeyOf(leader));
}

// In unit mode a vehicle's callout takes its roster slot's letter; a
// vehicle that is not in the roster shows no callout.
TEST_F(UnitStatusPanelUnitsTest, InUnitModeAVehicleOutsideTheRosterShowsNoCallout) {
  CCore* leader = Own(0x901, Vector3(0.0f, 0.0f, 10.0f), kAlpha);
  CAIVehicle vehicle;
  vehicle.Init(0);
  CCore core(0x902, &vehicle);
  vehicle.core = &core;
  core.spawn_state = CCore::kSpawned;
  core.control_kind = kCoreControlVehicle;
  core.player_id = player_->player_id;
  core.faction = kAllies;
  CSpawnManager::Get().AddCore(&core);
  core.SetLiveTableIndex(CCoreRegistry::Add(&core));
  CUnitStatusPanel& panel = CUnitStatusPanel::Get();
  CUnitRoster& roster = CUnitRoster::Get();
  roster.Reset();
  roster.mode = 1;
  panel.AddVehicle(&core);
  int32_t entry = -1;
  for (int32_t i = 0; i < panel.count; ++i)
    if (panel.entries[i].kind == CUnitStatusPanel::kVehicle) entry = i;
  ASSERT_GE(entry, 0);
  CHUDController::Get().SetControlledUnit(leader, 0, false, false, true);
  struct Case {
    const char* what;
    int32_t slot;  // -1: not in the roster
    bool hidden;
  };
  const Case cases[] = {{"not in the roster", -1, true}, {"slot 2", 2, false}, {"slot 0", 0, false},
                        {"gone from the roster again", -1, true}};
  for (const Case& c : cases) {
    for (CUnitRoster::Slot& slot : roster.slots) slot.unit = 0;
    if (c.slot >= 0) roster.slots[c.slot].unit = UnitKeyOf(&core);
    panel.Update(1.0f / 30.0f);
    panel.Draw();
    ASSERT_EQ(panel.entries[entry].kind, CUnitStatusPanel::kVehicle) << c.what;
    const CHUDCallout& callout = panel.entries[entry].callout;
    EXPECT_EQ((callout.flags & CHUDCallout::kHidden) != 0, c.hidden) << c.what;
    if (!c.hidden) {
      EXPECT_EQ(callout.icon, 1) << c.what;
    }
  }
  CHUDController::Get().SetControlledUnit(nullptr, 0, false, false, true);
  panel.Reset();
  roster.Reset();
  roster.mode = 0;
  // The live table lets go of the vehicle's core before it goes.
  CCoreRegistry::Reset();
  CSpawnManager::Get().RemoveCore(&core);
  core.ForgetLiveIndex();
}

}  // namespace
