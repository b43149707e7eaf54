// The GPS map's contents on the sample level "outpost": the player's teams
// by the local faction's mode, a team that is all down, contacts by the
// age of their latest sighting, casualty-evacuation drops, spawn points
// with their marks, unit reports and the objectives with their alpha and
// highlight circle.
#include <gtest/gtest.h>

#include <vector>

#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "app/level/sample_level_driver.h"
#include "app/level/sample_level_log_test.h"
#include "core/text/crc_string.h"
#include "core/debug/console.h"
#include "hud/contact_tracker.h"
#include "hud/cursor_icon.h"
#include "hud/fire_team_services.h"
#include "hud/gps_map.h"
#include "hud/gps_map_contents.h"
#include "hud/hostile_soldier.h"
#include "characters/human.h"
#include "hud/hud_controller.h"
#include "hud/hud_message_list.h"
#include "rules/faction_manager.h"
#include "rules/rules_services.h"
#include "rules/unit_reporting.h"
#include "script/waypoint_path.h"
#include "shell/shell_services.h"
#include "world/core.h"
#include "world/objectives.h"
#include "world/spawn_node.h"
#include "world/world_services.h"

namespace {

// Starts the sample level, sets up one kind of map content at a time, has the view rebuild an item
// list and then searches that list. Teams, contacts, spawn points and drops are looked for in the
// static list after RebuildStatic, objectives and unit reports in the dynamic list after
// RebuildDynamic. Labels, marks and circles are items of their own that point to the item they
// belong to through parent, so one helper searches by icon and the other by parent, both keeping
// the list's order. The pointers found still belong to the list, so a test searches again after a
// rebuild. The last test instead checks that leaving a level empties everything.
std::vector<const CGPSMapItem*> GPSItemsOf(const GPSMapItemList& list, uint32_t icon) {
  std::vector<const CGPSMapItem*> out;
  for (const CGPSMapItem* item = list.head; item != nullptr; item = item->next)
    if (item->icon == icon) out.push_back(item);
  return out;
}

// Compares parents by address. A null parent would match the items that stand alone on the map, so
// callers pass an item they have already found.
std::vector<const CGPSMapItem*> GPSChildrenOf(const GPSMapItemList& list, const CGPSMapItem* parent) {
  std::vector<const CGPSMapItem*> out;
  for (const CGPSMapItem* item = list.head; item != nullptr; item = item->next)
    if (item->parent == parent) out.push_back(item);
  return out;
}

class GPSMapContentsSampleLevelTest : public SampleLevelLogTest {
 protected:
  // Called by the tests themselves as their first step. The six frames run before the check
  // because the tests need the level going with a controlled unit in it.
  void Start() {
    StartUp();
    EnterGame("outpost");
    for (int i = 0; i < 6; ++i) Frame(33);
    ASSERT_NE(CHUDController::Get().ControlledUnit(), nullptr);
  }
  void TearDown() override {
    // The two item lists are reached through global functions and outlive the fixture, so they are
    // emptied here, before the base class takes down what the test started.
    GPSStaticItems().Clear();
    GPSDynamicItems().Clear();
    SampleLevelLogTest::TearDown();
  }
  CGPSMapView view_;
};

TEST_F(GPSMapContentsSampleLevelTest, TeamsFollowTheLocalFactionModeAndATeamAllDownShowsNothing) {
  Start();
  CGPSMapView& view = view_;
  // The squad interface: lettered fire teams with their label to the right.
  ASSERT_TRUE(CPlayerManager::Get().LocalFactionFlag());
  view.RebuildStatic();
  std::vector<const CGPSMapItem*> labels = GPSItemsOf(GPSStaticItems(), gps_icon::kLabelA);
  ASSERT_EQ(labels.size(), 1u);
  ASSERT_NE(labels[0]->parent, nullptr);
  // A label's position is its offset from the parent icon and not a place in the world, so these
  // values hold wherever the team stands. Its width comes from the parent's icon and not from the
  // label's own.
  EXPECT_FLOAT_EQ(labels[0]->position.x, 1.0f);
  EXPECT_FLOAT_EQ(labels[0]->position.z, 0.5f);
  EXPECT_EQ(labels[0]->width, GPSIconDefaultSize(labels[0]->parent->icon));
  EXPECT_EQ(labels[0]->parent->colour, GPSColours().team);

  // The faction's flag cleared: no labels; the teams keep their icon (the
  // roster letter of a leader the roster holds; the roster was filled in the
  // squad mode at the start, so here the size icons).
  CFaction* faction = CFactionManager::Get().FindFaction(GetLocalPlayerFactionHash());
  ASSERT_NE(faction, nullptr);
  faction->squad_interface = 0;
  view.RebuildStatic();
  uint32_t lettered = 0, with_label = 0;
  for (const CGPSMapItem* item = GPSStaticItems().head; item != nullptr; item = item->next) {
    // Accepts either family of team icons, since the choice depends on whether the roster holds
    // the leader. The letters are four consecutive icon values, from kRosterA up to but not
    // including kRosterA + 4.
    lettered += (item->icon >= gps_icon::kRosterA && item->icon < gps_icon::kRosterA + 4) ||
                        item->icon == gps_icon::kFireTeam || item->icon == gps_icon::kBuddyTeam
                    ? 1u
                    : 0u;
    with_label += item->icon >= gps_icon::kLabelA && item->icon < gps_icon::kLabelA + 4 ? 1u : 0u;
  }
  EXPECT_GE(lettered, 1u);
  EXPECT_EQ(with_label, 0u);
  // The faction belongs to the manager, so the flag is put back before the rest of the test goes
  // on with the squad interface.
  faction->squad_interface = 1;

  // The controlled team, every member down: no item for it.
  CAISoldier* leader = AISoldierOf(CHUDController::Get().ControlledUnit());
  ASSERT_NE(leader, nullptr);
  CAITeam* team = leader->GetTeam();
  ASSERT_NE(team, nullptr);
  // The same call has to succeed while the team is up. Only then does the null after the loop show
  // that the members' health made the difference.
  ASSERT_NE(AddGPSMapTeam(GPSColours().team, team), nullptr);
  team->ForEachMemberSoldier([](CAIActor* member) {
    static_cast<CAISoldier*>(member)->SetHealthState(kHealthDown, nullptr, false, 7);
  });
  EXPECT_EQ(AddGPSMapTeam(GPSColours().team, team), nullptr);
}

TEST_F(GPSMapContentsSampleLevelTest, AContactShowsWhereItWasLastSeenLessThanThirtySecondsAgo) {
  Start();
  CCore* enemy = FirstSoldierHostileToTheControlledUnit();
  ASSERT_NE(enemy, nullptr);
  const struct {
    float seconds;
    bool shown;
  } cases[] = {{30.0f, false}, {29.9f, true}, {0.0f, true}, {CContactRecord::kNeverSeen, false}};
  const Vector3 seen{3.0f, 0.0f, -7.0f};
  for (const auto& c : cases) {
    CContactTracker::Get().Clear();
    CContactRecord* record = CContactTracker::Get().AddRecord(enemy);
    ASSERT_NE(record, nullptr);
    // Puts the slots beyond the 30-second limit first, so that only slots 5 and 9, set below, can
    // make the contact show.
    for (ContactObservation& observation : record->observations) observation.time_since_seen = 40.0f;
    record->observations[5].time_since_seen = c.seconds;
    record->observations[5].last_seen = seen;
    // A later slot seen as long ago does not win the tie.
    record->observations[9].time_since_seen = c.seconds;
    // A different place from slot 5's. If the later slot won the tie, the item would stand at 50,
    // 50 and the search at the first place would find nothing.
    record->observations[9].last_seen = Vector3{50.0f, 0.0f, 50.0f};
    EXPECT_EQ(GPSContactObserver(*record), c.shown ? 5 : -1) << c.seconds;
    view_.RebuildStatic();
    const std::vector<const CGPSMapItem*> items = GPSItemsOf(GPSStaticItems(), gps_icon::kSingleSoldier);
    // Other soldiers on the map may use the same icon, so this contact is picked out by its
    // position. Exact comparison works because both values are whole numbers that a float holds
    // exactly.
    std::vector<const CGPSMapItem*> at_sighting;
    for (const CGPSMapItem* item : items)
      if (item->position.x == seen.x && item->position.z == seen.z) at_sighting.push_back(item);
    ASSERT_EQ(at_sighting.size(), c.shown ? 1u : 0u) << c.seconds;
    if (c.shown) {
      EXPECT_EQ(at_sighting[0]->colour, GPSColours().hostile);
      EXPECT_EQ(at_sighting[0]->flags, 0x22u);
    }
  }
  CContactTracker::Get().Clear();
}

TEST_F(GPSMapContentsSampleLevelTest, SpawnPointsCarryTheirMarkAndAHeldOneIsCrossedOut) {
  Start();
  CWaypointPath path;
  path.waypoints.push_back(CWaypoint{Vector3{-6.0f, 0.0f, 12.0f}, Vector3{0.0f, 0.0f, 1.0f}, 0});
  CSpawnNode node;
  node.SetPath(path);
  std::vector<CSpawnNode*>& nodes = CSpawnManager::Get().spawn_nodes;
  nodes.push_back(&node);
  // The node leaves the manager's list however the test ends.
  struct Unlist {
    std::vector<CSpawnNode*>& nodes;
    // The manager's list holds a pointer to a local node, which must be gone before the node is.
    // This guard is declared after the node and so is destroyed first, also when an ASSERT returns
    // early. pop_back takes out the right entry only while the node is still the last one.
    ~Unlist() { nodes.pop_back(); }
  } unlist{nodes};
  const float size = GPSIconDefaultSize(gps_icon::kObjective);
  const struct {
    bool on_map;
    int32_t state;
    // A free spawn point carries one mark; state 2 adds the cross as a second. The 0 in the first
    // case is never compared, since that point is not on the map and the loop moves on.
    size_t marks;
  } cases[] = {{false, 0, 0}, {true, 0, 1}, {true, 2, 2}};
  for (const auto& c : cases) {
    node.always_on_map = c.on_map;
    node.state = c.state;
    view_.RebuildStatic();
    const CGPSMapItem* point = nullptr;
    for (const CGPSMapItem* item : GPSItemsOf(GPSStaticItems(), gps_icon::kObjective))
      if (item->position.x == -6.0f && item->position.z == 12.0f) point = item;
    ASSERT_EQ(point != nullptr, c.on_map);
    if (point == nullptr) continue;
    EXPECT_EQ(point->colour, 0xFF000000u);
    EXPECT_EQ(point->flags, 0x42u);
    const std::vector<const CGPSMapItem*> marks = GPSChildrenOf(GPSStaticItems(), point);
    ASSERT_EQ(marks.size(), c.marks);
    EXPECT_EQ(marks[0]->icon, gps_icon::kCubbyhole);
    EXPECT_FLOAT_EQ(marks[0]->width, 0.45f * size);
    // The mark is drawn at 0.45 of the point's size and shifted by 0.25 from it, while the cross
    // below has the point's full size.
    EXPECT_FLOAT_EQ(marks[0]->position.z, 0.25f);
    EXPECT_EQ(marks[0]->colour, GPSColours().hostile);
    if (c.marks == 2) {
      EXPECT_EQ(marks[1]->icon, gps_icon::kCrossOut);
      EXPECT_FLOAT_EQ(marks[1]->width, size);
    }
  }
}

TEST_F(GPSMapContentsSampleLevelTest, DropsShowAsCollectionOrSupplyPoints) {
  Start();
  CCasevacManager& casevac = CCasevacManager::Get();
  const struct {
    uint8_t evacuates, resupplies;
    uint32_t icon;
    bool label;
  } cases[] = {{1, 0, gps_icon::kCasevac, true}, {0, 1, gps_icon::kSmallArms, false}, {0, 0, 0, false}};
  for (const auto& c : cases) {
    CCasevacDrop drop;
    drop.position = Vector3{-11.0f, 0.0f, 4.0f};
    drop.radius = 2.0f;
    drop.active = 1;
    drop.evacuates = c.evacuates;
    drop.resupplies = c.resupplies;
    const int32_t id = casevac.RegisterDrop(drop);
    ASSERT_GE(id, 0);
    view_.RebuildStatic();
    const CGPSMapItem* found = nullptr;
    // The search goes by place and ignores the icon, so an item with an unexpected icon is found
    // too. Items with a parent are left out because their positions are offsets.
    for (const CGPSMapItem* item = GPSStaticItems().head; item != nullptr; item = item->next)
      if (item->parent == nullptr && item->position.x == -11.0f && item->position.z == 4.0f) found = item;
    // Released before the first check that can end the test, so a failure leaves no drop
    // registered. The item found stays valid, as it belongs to the map's list until the next
    // rebuild.
    casevac.ReleaseDrop(static_cast<uint32_t>(id));
    ASSERT_EQ(found != nullptr, c.icon != 0);
    if (found == nullptr) continue;
    EXPECT_EQ(found->icon, c.icon);
    EXPECT_EQ(found->colour, GPSColours().drop);
    const std::vector<const CGPSMapItem*> children = GPSChildrenOf(GPSStaticItems(), found);
    ASSERT_EQ(children.size(), c.label ? 1u : 0u);
    if (c.label) {
      EXPECT_EQ(children[0]->icon, gps_icon::kCasualtyPoint);
      EXPECT_EQ(children[0]->width, GPSIconDefaultSize(gps_icon::kCasevac));
    }
  }
}

TEST_F(GPSMapContentsSampleLevelTest, ObjectivesAtHalfAlphaWhenSecondaryAndTheCurrentOneCircled) {
  Start();
  CObjectiveManager& objectives = CObjectiveManager::Get();
  CGenericObjective primary, secondary;
  primary.position = Vector3{1.0f, 0.0f, 2.0f};
  primary.active = 1;
  secondary.position = Vector3{-1.0f, 0.0f, -2.0f};
  secondary.active = 1;
  secondary.secondary = 1;
  objectives.Add(&primary);
  objectives.Add(&secondary);
  // Both leave the manager however the test ends.
  struct Unlist {
    CObjectiveManager& objectives;
    CGenericObjective* entries[2];
    // The manager holds pointers to the two local objectives. The guard is declared after them, so
    // it runs while they still exist.
    ~Unlist() {
      objectives.highlight = 0;
      for (CGenericObjective* entry : entries) objectives.Remove(entry);
    }
  } unlist{objectives, {&secondary, &primary}};
  // The two were added last, the primary one first. With three objectives already in the level the
  // count is 5 and the primary one has index 3.
  const int32_t primary_index = objectives.Count() - 2;
  const float size = GPSIconDefaultSize(gps_icon::kObjective);
  // The current objective is the same in both rounds. Only the highlight flag decides whether it
  // gets its circle.
  for (uint8_t highlight : {uint8_t{0}, uint8_t{1}}) {
    objectives.highlight = highlight;
    objectives.current_index = primary_index;
    view_.RebuildDynamic();
    const CGPSMapItem *first = nullptr, *second = nullptr;
    for (const CGPSMapItem* item : GPSItemsOf(GPSDynamicItems(), gps_icon::kObjective)) {
      if (item->position.x == 1.0f) first = item;
      if (item->position.x == -1.0f) second = item;
    }
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->colour >> 24, 0xFFu);
    // The top byte of the colour is the alpha: 0x80 is 128 of 255, about half. The mask in the
    // next line leaves the other three bytes for comparison.
    EXPECT_EQ(second->colour >> 24, 0x80u);
    EXPECT_EQ(first->colour & 0x00FFFFFFu, 0x001010A0u);
    EXPECT_EQ(first->flags, 0x42u);
    const std::vector<const CGPSMapItem*> circle = GPSChildrenOf(GPSDynamicItems(), first);
    ASSERT_EQ(circle.size(), highlight != 0 ? 1u : 0u);
    if (highlight != 0) {
      EXPECT_EQ(circle[0]->icon, gps_icon::kLargeCircle);
      EXPECT_FLOAT_EQ(circle[0]->width, 2.0f * size);
      EXPECT_EQ(circle[0]->colour, GPSColours().highlight);
    }
    EXPECT_TRUE(GPSChildrenOf(GPSDynamicItems(), second).empty());
  }
}

TEST_F(GPSMapContentsSampleLevelTest, UnitReportsShowTheirRadioAndOnlyTheSelectedOneIsCircled) {
  Start();
  CReportList& reports = CReportList::Get();
  const Vector3 first{5.0f, 0.0f, 5.0f}, second{-5.0f, 0.0f, 6.0f};
  reports.AddReport(&first, CrcStringConst("gps.test.first"), CrcStringConst("gps_test_first"), false, {}, ReportOrder{}, 0);
  reports.AddReport(&second, CrcStringConst("gps.test.second"), CrcStringConst("gps_test_second"), false, {}, ReportOrder{},
                    0);
  reports.AddReport(nullptr, CrcStringConst("gps.test.none"), CrcStringConst("gps_test_none"), false, {}, ReportOrder{}, 0);
  // Index of the report without a place, which was added last; the second report is therefore at
  // last - 1. With an empty list before, the size is 3, last is 2 and the selection is 1.
  const int32_t last = static_cast<int32_t>(reports.Reports().size()) - 1;
  UnitReportingState* state = CreateUnitReportingState();
  ASSERT_NE(state, nullptr);
  for (uint8_t open : {uint8_t{0}, uint8_t{1}}) {
    reports.selection = last - 1;
    state->bytes[UnitReportingState::kShown] = open;
    view_.RebuildDynamic();
    const std::vector<const CGPSMapItem*> radios = GPSItemsOf(GPSDynamicItems(), gps_icon::kRadio);
    // The report without a waypoint is not on the map; the selected one
    // comes first.
    ASSERT_GE(radios.size(), 2u);
    // The selected report leads the list in both rounds, although it was added after the first
    // one. The shown byte affects only the circle.
    EXPECT_EQ(radios[0]->position.x, second.x);
    EXPECT_EQ(radios[0]->flags, 0x42u);
    EXPECT_EQ(radios[0]->colour, 0xFF000000u);
    const std::vector<const CGPSMapItem*> circle = GPSChildrenOf(GPSDynamicItems(), radios[0]);
    ASSERT_EQ(circle.size(), open != 0 ? 1u : 0u);
    if (open != 0) {
      EXPECT_FLOAT_EQ(circle[0]->width, 2.0f * GPSIconDefaultSize(gps_icon::kRadio));
    }
    for (size_t i = 1; i < radios.size(); ++i) EXPECT_TRUE(GPSChildrenOf(GPSDynamicItems(), radios[i]).empty());
  }
  state->bytes[UnitReportingState::kShown] = 0;
}

// A level, the front end, and a level left with the map open and messages
// queued on both tickers: the level's end gives back every item, icon and
// line before the engine heap is reset, and the next level opens the map
// again.
TEST_F(GPSMapContentsSampleLevelTest, ALevelLeftWithTheMapOpenAndMessagesQueuedLeavesNothingBehind) {
  Start();
  ReturnToShell();
  // The second round enters the level after a full clean-up, which shows that the map's icons can
  // be loaded again once they have been given back.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EnterGame("outpost");
    for (int i = 0; i < 6; ++i) Frame(33);
    ASSERT_TRUE(ExecuteConsoleCommand("HUD.State HUDStateGPS"));
    for (int i = 0; i < 3; ++i) Frame(33);
    // Items and icons must be in use at this point, or the zeros checked after the return to the
    // shell would prove nothing.
    EXPECT_GT(GPSStaticItems().count, 0u);
    EXPECT_GT(GPSMapIconUses(), 0);
    for (int m = 0; m < 12; ++m) {
      PostHUDTextMessage(MessageTicker(), u"Gate is clear; the yard is ours.");
      PostHUDTextMessage(SubtitleTicker(), u"Hold the yard.");
    }
    Frame(33);
    // At least the 12 lines posted above are still held after a frame. The level may have added
    // lines of its own, so the count is not compared exactly.
    EXPECT_GE(MessageTicker().Count(), 12u);
    ReturnToShell();
    EXPECT_EQ(GPSStaticItems().count, 0u);
    EXPECT_EQ(GPSDynamicItems().count, 0u);
    EXPECT_EQ(GPSMapIconUses(), 0);
    EXPECT_EQ(CCursorIcon::CacheCount(), 0);
    EXPECT_EQ(MessageTicker().Count(), 0u);
    EXPECT_EQ(SubtitleTicker().Count(), 0u);
    EXPECT_EQ(Logged("cursor icons left held"), 0u) << LogText();
  }
  Quit();
}

}  // namespace
