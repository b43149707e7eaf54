// Level boxes: their geometry, the units they count, and the box trigger
// over the player's fire teams, script groups and single characters.
#include "script/box_trigger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "ai/ai_soldier.h"
#include "content/mission_source.h"
#include "render/debug/debug_overlay.h"
#include "rules/rules_services.h"
#include "script/level_triggers.h"
#include "script/npc/group_manager.h"
#include "script/placed_soldier.h"
#include "script/script_test_support.h"
#include "world/core.h"
#include "world/game_object.h"
#include "world/world_services.h"

namespace {

// Names are compared as CRC hashes; the helpers below hash at run time with CrcString(0, name) and
// must reach the same values as these constants.
constexpr uint32_t kAlpha = CrcStringConst("Alpha");
constexpr uint32_t kBravo = CrcStringConst("Bravo");
constexpr uint32_t kAllies = CrcStringConst("Allies");

class BoxTriggerTest : public ScriptCoreTest {
 protected:
  // The place in teams matters: Alpha at index 0 and Bravo at index 1 are the order in which the
  // tests later read counts[0] and counts[1]. The three zeros leave the other fire teams unnamed.
  void SetUp() override {
    ScriptCoreTest::SetUp();
    CFactionManager& factions = CFactionManager::Get();
    factions.Reset();
    const uint32_t teams[kFireTeams] = {kAlpha, kBravo, 0, 0, 0};
    factions.CreateFaction(kAllies, CList<uint32_t>{}, kDefaultFactionColour, teams, 0, 0, 0, true);
    factions.default_name = kAllies;
  }
  // Undoes SetUp in reverse, with the base fixture last. The managers are singletons, so groups or
  // factions left in them would carry over into the next test.
  void TearDown() override {
    soldiers_.clear();
    CGroupManager::Get().ClearLevel();
    CGroupManager::Get().groups.clear();
    CFactionManager::Get().Reset();
    ScriptCoreTest::TearDown();
  }
  // Loads the boxes of a mission source.
  static void LoadBoxes(const std::string& source) {
    // The text is compiled to chunks as a mission would be, and only the box chunks reach the
    // script manager. A failed ASSERT returns from this helper alone, and the calling test goes
    // on.
    std::vector<MissionChunk> chunks;
    std::string error;
    ASSERT_TRUE(CompileMissionSource(source, "boxes", &chunks, &error)) << error;
    for (const MissionChunk& chunk : chunks) {
      if (chunk.tag != kMissionBoxTag) continue;
      ASSERT_TRUE(CScriptManager::Get().LoadLevelBox(chunk.payload.data(), uint32_t(chunk.payload.size())));
    }
  }
  // Soldiers are appended in the order of placing, and the tests pick them by that index. The
  // returned reference stays valid while the vector grows, because each soldier is a separate heap
  // object. A group lists its members by name hash, not by pointer; group 0 means no group.
  PlacedSoldier& Place(const char* name, int32_t slot, Vector3 at, uint32_t group = 0) {
    soldiers_.push_back(std::make_unique<PlacedSoldier>(CrcString(0, name), slot, at));
    if (group != 0) CGroupManager::Get().GetOrCreateGroup(group).members.push_back(CrcString(0, name));
    return *soldiers_.back();
  }
  // Both fire teams of four, standing outside every box.
  void PlaceFireTeams() {
    const char* alpha[] = {"a1", "a2", "a3", "a4"};
    const char* bravo[] = {"b1", "b2", "b3", "b4"};
    // Alpha and Bravo are placed alternately, so slot s of Alpha is soldiers_[2 * (s - 1)] and
    // Bravo's is the one after it: a1 is 0, a2 is 2, b3 is 5 and b4 is 7. The tests below rely on
    // these numbers.
    for (int slot = 1; slot <= 4; ++slot) {
      Place(alpha[slot - 1], slot, Vector3{100, 0, 0}, kAlpha);
      Place(bravo[slot - 1], slot, Vector3{100, 0, 0}, kBravo);
    }
  }
  // Null both when no record has the name and when the record is of another kind.
  static const CLevelBoxRecord* Box(const char* name) {
    return dynamic_cast<const CLevelBoxRecord*>(CScriptManager::Get().FindLevelTriggerRecord(CrcString(0, name)));
  }

  // Owns the soldiers. Tests compare the addresses of their cores with a trigger's unit, so an
  // entry must live as long as the triggers that are evaluated.
  std::vector<std::unique_ptr<PlacedSoldier>> soldiers_;
};

TEST_F(BoxTriggerTest, BoxesTestTheHorizontalPlaneOnly) {
  LoadBoxes("box GPS flat centre 0 0 0 half 2 1\nbox GPS turned centre 10 0 10 half 2 1 yaw 90\n");
  struct Case {
    const char* box;
    Vector3 point;
    bool inside;
  };
  // A yaw of 90 swaps the half sizes: "turned" reaches 1 along x and 2 along z from (10, 10). The
  // point (10.9, 11.9) is off by 0.9 and 1.9 and so inside, while x 11.9 is off by 1.9 and
  // outside. Heights of 100 and -50 change nothing.
  const Case cases[] = {
      {"flat", {1.9f, 100.0f, 0.9f}, true},   {"flat", {2.1f, 0.0f, 0.0f}, false},
      {"flat", {0.0f, -50.0f, -0.9f}, true},  {"flat", {0.0f, 0.0f, 1.1f}, false},
      {"flat", {-1.9f, 0.0f, -0.9f}, true},   {"turned", {10.9f, 0.0f, 11.9f}, true},
      {"turned", {11.9f, 0.0f, 10.0f}, false}, {"turned", {10.0f, 0.0f, 8.1f}, true},
  };
  for (const Case& c : cases) {
    const CLevelBoxRecord* box = Box(c.box);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(BoxContainsPoint(*box, c.point), c.inside) << c.box << " " << c.point.x << " " << c.point.z;
  }
  // A circle of radius 0 agrees with the point test off the centre; the centre is inside.
  for (const char* name : {"flat", "turned"}) {
    const CLevelBoxRecord* box = Box(name);
    // A step of 0.25 is exact in binary, so the loops make 25 by 25 points without drift. Some
    // fall right on the edges of "flat", such as dx 2, where both functions must treat the border
    // alike.
    for (float dx = -3.0f; dx <= 3.0f; dx += 0.25f)
      for (float dz = -3.0f; dz <= 3.0f; dz += 0.25f) {
        const Vector3 p{box->Centre().x + dx, 0.0f, box->Centre().z + dz};
        EXPECT_EQ(BoxOverlapsCircle(*box, p, 0.0f), BoxContainsPoint(*box, p)) << name << " " << dx << " " << dz;
      }
    EXPECT_TRUE(BoxOverlapsCircle(*box, box->Centre(), 0.0f));
  }
  // The edge lies at x 2. A circle of radius 0.5 round 2.4 reaches back to 1.9 and touches the
  // box; round 2.6 it ends at 2.1, just short.
  EXPECT_TRUE(BoxOverlapsCircle(*Box("flat"), Vector3{2.4f, 0.0f, 0.0f}, 0.5f));
  EXPECT_FALSE(BoxOverlapsCircle(*Box("flat"), Vector3{2.6f, 0.0f, 0.0f}, 0.5f));
}

TEST_F(BoxTriggerTest, TheSixPlayerUnitTargetsNameTheirGroupsAndSlots) {
  PlaceFireTeams();
  struct Case {
    uint32_t target;
    std::vector<const char*> soldiers;  // the candidates, first group first
    int counts[2];
  };
  // Each target stands for a pair of slots in one fire team or in both. The counts are kept per
  // group, Alpha first, so a target for Bravo alone gives {0, 2} and not {2, 0}.
  const Case cases[] = {
      {0xD7E8F4E7u, {"a1", "a2"}, {2, 0}},             {0xD58EE180u, {"a1", "a2", "b1", "b2"}, {2, 2}},
      {0xD329E950u, {"a3", "a4"}, {2, 0}},             {0xD14FFC37u, {"a3", "a4", "b3", "b4"}, {2, 2}},
      {0xBB461639u, {"b1", "b2"}, {0, 2}},             {0xBF870B8Eu, {"b3", "b4"}, {0, 2}},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(BoxTargetIsPlayerUnit(c.target));
    const PlayerUnitSoldiers found = CollectPlayerUnitSoldiers(c.target);
    std::vector<uint32_t> ids;
    for (const auto& list : found.candidates)
      for (const CCore* core : list) ids.push_back(core->entity_id);
    std::vector<uint32_t> expected;
    for (const char* name : c.soldiers) expected.push_back(CrcString(0, name));
    // Sorted on both sides, so the check is on which soldiers are found and not on their order
    // within a group.
    std::sort(ids.begin(), ids.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ids, expected) << std::hex << c.target;
    EXPECT_EQ(found.counts[0], c.counts[0]) << std::hex << c.target;
    EXPECT_EQ(found.counts[1], c.counts[1]) << std::hex << c.target;
  }
  // The name of an ordinary group is no player unit target, even when that group is a fire team.
  EXPECT_FALSE(BoxTargetIsPlayerUnit(kAlpha));
  // A soldier that is down stays counted but is no candidate.
  soldiers_[0]->soldier.down = true;  // a1
  const PlayerUnitSoldiers found = CollectPlayerUnitSoldiers(0xD7E8F4E7u);
  EXPECT_EQ(found.counts[0], 2);
  EXPECT_EQ(found.candidates[0].size(), 1u);
  // Membership follows the candidates and not the count: a1 is still one of the two counted but no
  // longer belongs to the unit.
  EXPECT_FALSE(PlayerUnitContainsActor(0xD7E8F4E7u, &soldiers_[0]->soldier));
  EXPECT_TRUE(PlayerUnitContainsActor(0xD7E8F4E7u, &soldiers_[2]->soldier));  // a2
}

TEST_F(BoxTriggerTest, AFireTeamBoxIsTrueWhileItsSoldiersStandInside) {
  PlaceFireTeams();
  LoadBoxes(
      "box Group any_lead target 0xD7E8F4E7 centre 0 0 0 half 3 3\n"
      "box GroupAll all_rear target 0xD14FFC37 centre 0 0 0 half 3 3\n"
      "box GPS gps centre 50 0 50 half 1 1\n");
  CTrigger any = CScriptManager::Get().GetTrigger(CrcStringConst("any_lead"));
  CTrigger all = CScriptManager::Get().GetTrigger(CrcStringConst("all_rear"));
  CTrigger gps = CScriptManager::Get().GetTrigger(CrcStringConst("gps"));
  ASSERT_EQ(any.Get()->GetType(), CBoxTrigger::kTypeHash);
  // Everyone still stands at x 100, so no candidate is inside. The GPS box is true all the same,
  // although nobody stands in it either.
  EXPECT_FALSE(any.Get()->Evaluate(0.1f));
  EXPECT_TRUE(gps.Get()->Evaluate(0.1f));  // whatever stands in it
  // Slot 1 of Alpha walks in: the any-member box counts it.
  soldiers_[0]->MoveTo(Vector3{1, 0, 1});
  EXPECT_TRUE(any.Get()->Evaluate(0.1f));
  EXPECT_EQ(any.Get()->GetUnit(), &soldiers_[0]->core);
  // Slot 2 too: the higher slot is the box's unit.
  soldiers_[2]->MoveTo(Vector3{-1, 0, 2});
  EXPECT_TRUE(any.Get()->Evaluate(0.1f));
  EXPECT_EQ(any.Get()->GetUnitList()->Count(), 2);
  // Both soldiers are in the unit list, yet GetUnit gives one: a2 in slot 2 takes over from a1,
  // who was inside first.
  EXPECT_EQ(any.Get()->GetUnit(), &soldiers_[2]->core);
  // All members of one group in slots 4 and 3: Bravo's pair, while Alpha's stays out.
  EXPECT_FALSE(all.Get()->Evaluate(0.1f));
  soldiers_[5]->MoveTo(Vector3{0, 0, 0});  // b3
  // One of Bravo's pair is not enough, as b4 is still at x 100.
  EXPECT_FALSE(all.Get()->Evaluate(0.1f));
  soldiers_[7]->MoveTo(Vector3{2, 0, -2});  // b4
  // "All" is asked of each group by itself. With b3 and b4 inside the box is true, though a3 and
  // a4 of the same target are far away.
  EXPECT_TRUE(all.Get()->Evaluate(0.1f));
  // The box record answers for its units as the box does.
  const CBoxHolder holder{Box("any_lead"), box_kind::kGroup, 0xD7E8F4E7u};
  EXPECT_TRUE(BoxRecordContainsUnit(holder, &soldiers_[0]->core, Vector3{1, 0, 1}));
  // b3 does stand at this point inside the box, but is in neither of the target's slots, so being
  // inside is not enough.
  EXPECT_FALSE(BoxRecordContainsUnit(holder, &soldiers_[5]->core, Vector3{0, 0, 0}));
  // Without a unit there is no membership to check and the point alone decides.
  EXPECT_TRUE(BoxRecordContainsUnit(holder, nullptr, Vector3{0, 0, 0}));
  const CBoxHolder gps_holder{Box("gps"), box_kind::kGPS, 0};
  // The position passed in is what counts, not where the soldier is: b3 stands at the origin, yet
  // is inside for the point (50, 50). A GPS box takes a soldier of whatever group.
  EXPECT_TRUE(BoxRecordContainsUnit(gps_holder, &soldiers_[5]->core, Vector3{50, 0, 50}));
  EXPECT_FALSE(BoxRecordContainsUnit(gps_holder, &soldiers_[5]->core, Vector3{0, 0, 0}));
}

TEST_F(BoxTriggerTest, ScriptGroupAndCharacterBoxes) {
  const uint32_t squad = CrcStringConst("squad");
  Place("s1", 1, Vector3{1, 0, 0}, squad);
  Place("s2", 2, Vector3{-1, 0, 0}, squad);
  PlacedSoldier& outside = Place("s3", 3, Vector3{9, 0, 0}, squad);
  // A fourth member never spawned: not counted.
  CGroupManager::Get().GetOrCreateGroup(squad).members.push_back(CrcStringConst("s4"));
  LoadBoxes(
      "box GroupAll squad_all target squad centre 0 0 0 half 3 3\n"
      "box Character s1_in target s1 centre 0 0 0 half 3 3\n"
      "box Group nobody target no_group centre 0 0 0 half 3 3\n"
      "box Character latched target s3 centre 9 0 0 half 1 1 latch 1\n");
  CTrigger all = CScriptManager::Get().GetTrigger(CrcStringConst("squad_all"));
  CTrigger character = CScriptManager::Get().GetTrigger(CrcStringConst("s1_in"));
  CTrigger nobody = CScriptManager::Get().GetTrigger(CrcStringConst("nobody"));
  EXPECT_FALSE(all.Get()->Evaluate(0.1f));  // two of three inside
  outside.MoveTo(Vector3{0, 0, 2});
  // Three soldiers inside satisfy the box although the group lists four names, since s4 has no
  // entity to wait for.
  EXPECT_TRUE(all.Get()->Evaluate(0.1f));
  EXPECT_TRUE(character.Get()->Evaluate(0.1f));
  soldiers_[0]->soldier.down = true;  // down inside the box
  // s1 has not moved, so only the down flag turns the box false.
  EXPECT_FALSE(character.Get()->Evaluate(0.1f));
  // A target group that was never made has nobody to count, which gives false.
  EXPECT_FALSE(nobody.Get()->Evaluate(0.1f));
  // A name without a record gives an unbound trigger that keeps its value.
  CTrigger unbound = CBoxTrigger::Create(CrcStringConst("no_box"));
  // Create still hands back a usable trigger for an unknown name. Evaluating it leaves the value
  // as it was, here false.
  EXPECT_FALSE(static_cast<CBoxTrigger*>(unbound.Get())->IsBound());
  EXPECT_FALSE(unbound.Get()->Evaluate(0.1f));
  // A latched box stays true once its unit leaves, and keeps its expression.
  outside.MoveTo(Vector3{9, 0, 0});
  CTrigger latched = CScriptManager::Get().GetTrigger(CrcStringConst("latched"));
  // From here the value comes from Step and not from a direct Evaluate, so the trigger is given a
  // watcher first; the matching RemoveWatcher follows below.
  latched.Get()->AddWatcher();
  Step();
  EXPECT_TRUE(latched.IsTrue());
  // The box spans x 8 to 10, so s3 is well outside at the origin and only the latch can hold the
  // value true.
  outside.MoveTo(Vector3{0, 0, 0});
  Step();
  EXPECT_TRUE(latched.IsTrue());
  EXPECT_TRUE(latched.Get()->IsLatched());
  latched.Get()->RemoveWatcher();
  EXPECT_TRUE(Box("latched")->KeepExpression());
}

TEST_F(BoxTriggerTest, ABoxRecordDrawsItsFourEdgesInRedWhileBoxDrawingIsOn) {
  LoadBoxes("box GPS flat centre 1 0 2 half 2 1\nbox GPS other centre 50 0 50 half 1 1\n");
  // Debug drawing is global state: it is started here only if nobody has done so, and shut down at
  // the end only in that case.
  const bool owned = !DebugDrawInitialised();
  if (owned) DebugDrawInit();
  BoundedRecordList<DebugSegmentRecord>& segments = DebugSegmentQueue(false);
  segments.Clear();
  const_cast<CLevelBoxRecord*>(Box("flat"))->DebugDraw(nullptr);
  ASSERT_EQ(segments.Count(), 4u);
  // A closed loop through the four corners of the box in the ground plane.
  std::vector<std::array<float, 3>> corners;
  // Each segment must end exactly where the next one starts, and the modulo ties the fourth back
  // to the first. Taking only the starts therefore gives every corner once.
  for (uint32_t i = 0; i < 4; ++i) {
    const DebugSegmentRecord& segment = segments.Records()[i];
    const DebugSegmentRecord& next = segments.Records()[(i + 1) % 4];
    EXPECT_EQ(segment.colour, 0xFFFF0000u);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(segment.end[k], next.start[k]) << i;
    corners.push_back({segment.start[0], segment.start[1], segment.start[2]});
  }
  // Sorted because neither the first corner nor the direction round the box is fixed. Centre (1,
  // 2) with half sizes 2 and 1 gives x from -1 to 3 and z from 1 to 3.
  std::sort(corners.begin(), corners.end());
  const std::vector<std::array<float, 3>> expected = {{-1, 0, 1}, {-1, 0, 3}, {3, 0, 1}, {3, 0, 3}};
  EXPECT_EQ(corners, expected);
  // The manager draws every record only while box drawing is on.
  segments.Clear();
  CScriptManager& manager = CScriptManager::Get();
  manager.DrawDebug();
  EXPECT_EQ(segments.Count(), 0u);
  manager.draw_boxes = true;
  manager.DrawDebug();
  // Switched off before the checks, as the manager outlives this test.
  manager.draw_boxes = false;
  // Two records with four edges each make 8 segments, while debug_draws counts the records.
  EXPECT_EQ(segments.Count(), 8u);
  EXPECT_EQ(manager.debug_draws, 2u);
  segments.Clear();
  if (owned) DebugDrawShutdown();
}

}  // namespace
