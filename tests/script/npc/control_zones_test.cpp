#include "script/npc/control_zones.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/ai_graph_pools.h"
#include "ai/ai_soldier.h"
#include "ai/nav/nav_region.h"
#include "foundation/class_table.h"
#include "world/game_object.h"
#include "world/world_services.h"
#include "script/npc/group_manager.h"
#include "script/script_manager.h"
#include "script/waypoint_path.h"

namespace {

// A "STDA" payload built slot by slot: counts take four bytes each.
struct ZonePayload {
  std::vector<uint8_t> bytes;
  ZonePayload& Count(uint8_t first) {
    bytes.insert(bytes.end(), {first, 0xEE, 0xEE, 0xEE});
    return *this;
  }
  ZonePayload& Word(uint32_t w) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(w >> (8 * i)));
    return *this;
  }
};

// Zone and point shapes of a set: for each zone its name and, per point,
// its region ids.
using ZoneShape = std::vector<std::pair<uint32_t, std::vector<std::vector<uint32_t>>>>;

ZoneShape ShapeOf(const CControlZoneSet& set) {
  ZoneShape shape;
  for (const auto& zone : set.zoneList) {
    std::vector<std::vector<uint32_t>> points;
    for (const auto& point : zone->points) points.push_back(point->regions);
    shape.emplace_back(zone->pathName, points);
  }
  return shape;
}

TEST(ControlZonesTest, ZoneChunksReadAsFarAsTheyHold) {
  struct Case {
    const char* what;
    ZonePayload payload;
    bool whole;
    ZoneShape shape;
  };
  const std::vector<Case> cases = {
      {"two zones", ZonePayload().Count(2).Word(7).Count(2).Count(1).Word(5).Count(2).Word(6).Word(8).Word(9).Count(0),
       true, {{7, {{5}, {6, 8}}}, {9, {}}}},
      // A first byte of 0x80 or more reads negative: none.
      {"count byte 0x80", ZonePayload().Count(0x80).Word(7).Count(1).Count(1).Word(5), true, {}},
      {"point count 0xFF", ZonePayload().Count(1).Word(7).Count(0xFF), true, {{7, {}}}},
      {"no count", ZonePayload(), false, {}},
      // What was read before the cut stays; nothing past the end is read.
      {"zone cut", ZonePayload().Count(2).Word(7).Count(0).Word(9), false, {{7, {}}}},
      {"regions cut", ZonePayload().Count(1).Word(7).Count(1).Count(3).Word(5), false, {{7, {{5}}}}},
      {"points cut", ZonePayload().Count(1).Word(7).Count(2).Count(0), false, {{7, {{}}}}},
  };
  for (const Case& c : cases) {
    CControlZoneSet set;
    std::string why;
    EXPECT_EQ(set.ReadChunk(c.payload.bytes.data(), uint32_t(c.payload.bytes.size()), &why), c.whole) << c.what;
    if (!c.whole) {
      EXPECT_NE(why.find("\"STDA\""), std::string::npos) << why;
    }
    EXPECT_EQ(ShapeOf(set), c.shape) << c.what;
  }
  // Several chunks append to one list; FindZone answers the first of a name.
  CControlZoneSet set;
  const ZonePayload first = ZonePayload().Count(1).Word(7).Count(0);
  const ZonePayload second = ZonePayload().Count(2).Word(8).Count(0).Word(7).Count(0);
  ASSERT_TRUE(set.ReadChunk(first.bytes.data(), uint32_t(first.bytes.size()), nullptr));
  ASSERT_TRUE(set.ReadChunk(second.bytes.data(), uint32_t(second.bytes.size()), nullptr));
  ASSERT_EQ(set.zoneList.size(), 3u);
  EXPECT_EQ(set.FindZone(7), set.zoneList[0].get());
  EXPECT_EQ(set.FindZone(8), set.zoneList[1].get());
  EXPECT_EQ(set.FindZone(9), nullptr);
}

TEST(ControlZonesTest, TheCensusRunsOnceASecondOfGameTime) {
  // Without zones the timer never runs.
  CControlZoneSet empty;
  for (int i = 0; i < 40; ++i) empty.Census(0.033f);
  EXPECT_EQ(empty.censusTimer, 0.0f);
  EXPECT_EQ(empty.censuses, 0u);

  CControlZoneSet set;
  const ZonePayload payload = ZonePayload().Count(1).Word(7).Count(1).Count(1).Word(5);
  ASSERT_TRUE(set.ReadChunk(payload.bytes.data(), uint32_t(payload.bytes.size()), nullptr));
  std::vector<int> census_frames;
  for (int frame = 1; frame <= 100; ++frame) {
    const uint32_t before = set.censuses;
    set.Census(0.033f);
    if (set.censuses != before) census_frames.push_back(frame);
  }
  EXPECT_EQ(census_frames, (std::vector<int>{1, 32, 63, 94}));
  EXPECT_EQ(set.censusTimer > 0.0f, true);
  set.Clear();
  EXPECT_TRUE(set.zoneList.empty());
  EXPECT_EQ(set.censusTimer, 0.0f);
}

TEST(ControlZonesTest, ASoldierCountsAtTheNearestPointListingHisRegion) {
  CControlZone zone(7);
  const Vector3 positions[] = {{0.0f, 0.0f, 0.0f}, {10.0f, 0.0f, 0.0f}, {4.0f, 0.0f, 0.0f}};
  const std::vector<uint32_t> regions[] = {{1, 2}, {2}, {3}};
  for (int i = 0; i < 3; ++i) {
    zone.points.push_back(std::make_unique<CControlPoint>());
    zone.points.back()->position = positions[i];
    zone.points.back()->regions = regions[i];
  }
  struct Case {
    uint32_t side;
    uint32_t region;
    Vector3 at;
    int point;  // -1: counted nowhere
  };
  const Case cases[] = {
      {5, 2, {7.0f, 0.0f, 0.0f}, 1},
      {5, 2, {2.0f, 0.0f, 0.0f}, 0},
      // Equal distances: the earlier point.
      {6, 2, {5.0f, 0.0f, 0.0f}, 0},
      // Point 2 is nearer but does not list region 2.
      {7, 2, {4.0f, 0.0f, 0.0f}, 0},
      {5, 3, {100.0f, 0.0f, 0.0f}, 2},
      {5, 9, {0.0f, 0.0f, 0.0f}, -1},
      // No side: counted nowhere, nothing written past the counters.
      {32, 2, {0.0f, 0.0f, 0.0f}, -1},
      {0xFFFF, 2, {0.0f, 0.0f, 0.0f}, -1},
      {31, 1, {0.0f, 0.0f, 0.0f}, 0},
  };
  for (const Case& c : cases) {
    for (auto& point : zone.points) std::fill(std::begin(point->sideCounts), std::end(point->sideCounts), 0);
    zone.CountSoldier(c.side, c.region, c.at);
    for (int p = 0; p < 3; ++p) {
      int total = 0;
      for (uint8_t n : zone.points[size_t(p)]->sideCounts) total += n;
      EXPECT_EQ(total, p == c.point ? 1 : 0) << "side " << c.side << " region " << c.region << " point " << p;
      if (p == c.point) {
        EXPECT_EQ(zone.points[size_t(p)]->sideCounts[c.side], 1);
      }
    }
  }
  // The counters stop at their largest value.
  for (int i = 0; i < 300; ++i) zone.CountSoldier(4, 3, positions[2]);
  EXPECT_EQ(zone.points[2]->sideCounts[4], 255);
}

TEST(ControlZonesTest, PointsTakeThePositionsOfTheNodesOnTheirWaypoints) {
  ASSERT_TRUE(CAIGraphPools::Get().CreateForLevel(0));
  CScriptManager::Get().ResetLevelData();
  CWaypointPath path;
  path.name_hash = CrcString(0, "zone_path");
  for (float x : {1.0f, 2.5f, 4.0f}) {
    CWaypoint w;
    w.position = Vector3{x, 0.25f, -3.0f};
    path.waypoints.push_back(w);
  }
  path.links.resize(3);
  path.AddLink(0, 1);
  path.AddLink(1, 2);
  CScriptManager::Get().AddPath(std::move(path));

  CControlZoneSet set;
  const ZonePayload payload = ZonePayload()
                                  .Count(2)
                                  .Word(CrcString(0, "zone_path"))
                                  .Count(3)
                                  .Count(1).Word(10)
                                  .Count(1).Word(11)
                                  .Count(1).Word(12)
                                  // A zone whose path does not exist keeps no graph.
                                  .Word(CrcString(0, "missing"))
                                  .Count(1)
                                  .Count(1).Word(13);
  ASSERT_TRUE(set.ReadChunk(payload.bytes.data(), uint32_t(payload.bytes.size()), nullptr));
  set.InitZones();
  const CControlZone& zone = *set.zoneList[0];
  EXPECT_TRUE(zone.hasGraph);
  EXPECT_EQ(zone.graphNodes, 3u);
  const float xs[] = {1.0f, 2.5f, 4.0f};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(zone.points[size_t(i)]->position.x, xs[i]);
    EXPECT_EQ(zone.points[size_t(i)]->position.z, -3.0f);
  }
  EXPECT_NE(zone.points[0]->graphNode, zone.points[1]->graphNode);
  EXPECT_FALSE(set.zoneList[1]->hasGraph);
  EXPECT_EQ(set.zoneList[1]->points[0]->position.x, 0.0f);
  CScriptManager::Get().ResetLevelData();
  CAIGraphPools::Get().Release();
}

// A census walks the spawn manager's live actors: a soldier up and with a
// region counts at one point per zone that lists his region; one out of
// action, one without a region and one of no side count nowhere.
TEST(ControlZonesTest, TheCensusCountsTheLivingSoldiersByRegionAndSide) {
  CNavRegion yard;
  yard.SetId(40);
  CNavRegion house;
  house.SetId(41);
  struct Body {
    uint16_t side;
    CNavRegion* region;
    bool down;
    float x;
  };
  const Body bodies[] = {{5, &yard, false, 1.0f}, {5, &yard, false, 9.0f}, {2, &house, false, 0.0f},
                         {3, &yard, true, 1.0f},  {4, nullptr, false, 1.0f}, {0xFFFF, &yard, false, 1.0f}};
  std::vector<std::unique_ptr<CGameObject>> units;
  std::vector<CAISoldier*> soldiers;
  for (const Body& body : bodies) {
    units.push_back(std::make_unique<CGameObject>());
    units.back()->SetPosition(Vector3{body.x, 0.0f, 0.0f});
    auto* soldier = static_cast<CAISoldier*>(CAISoldier::Create());
    soldier->SetUnit(units.back().get());
    soldier->side = body.side;
    soldier->nav_region = body.region;
    soldier->dead = body.down;
    soldiers.push_back(soldier);
    CSpawnManager::Get().live_actors.push_back(soldier);
  }
  CControlZoneSet set;
  // Zone 7: point 0 at x 0 and point 1 at x 10 list the yard, point 2 the
  // house. Zone 8 lists only the yard, at one point.
  const ZonePayload payload = ZonePayload()
                                  .Count(2)
                                  .Word(7)
                                  .Count(3)
                                  .Count(1).Word(40)
                                  .Count(1).Word(40)
                                  .Count(2).Word(41).Word(99)
                                  .Word(8)
                                  .Count(1)
                                  .Count(1).Word(40);
  ASSERT_TRUE(set.ReadChunk(payload.bytes.data(), uint32_t(payload.bytes.size()), nullptr));
  set.zoneList[0]->points[1]->position = Vector3{10.0f, 0.0f, 0.0f};
  set.Census(0.033f);
  const CControlZone& seven = *set.zoneList[0];
  EXPECT_EQ(seven.points[0]->sideCounts[5], 1);
  EXPECT_EQ(seven.points[1]->sideCounts[5], 1);
  EXPECT_EQ(seven.points[2]->sideCounts[2], 1);
  EXPECT_EQ(set.zoneList[1]->points[0]->sideCounts[5], 2);
  int total = 0;
  for (const auto& zone : set.zoneList)
    for (const auto& point : zone->points)
      for (uint8_t n : point->sideCounts) total += n;
  EXPECT_EQ(total, 5);
  // Between censuses the counts stay; the next census starts them afresh.
  set.Census(0.5f);
  EXPECT_EQ(seven.points[0]->sideCounts[5], 1);
  CSpawnManager::Get().live_actors.clear();
  set.Census(0.6f);
  EXPECT_EQ(seven.points[0]->sideCounts[5], 0);
  for (CAISoldier* soldier : soldiers) DestroyClassTableObject(soldier);
}

// The group manager's reset empties the zones, so a level never sees an
// earlier level's.
TEST(ControlZonesTest, TheGroupManagersResetEmptiesTheZones) {
  CGroupManager& groups = CGroupManager::Get();
  const ZonePayload payload = ZonePayload().Count(1).Word(7).Count(0);
  groups.AddControlZones(payload.bytes.data(), uint32_t(payload.bytes.size()));
  groups.Update(0.5f);
  EXPECT_EQ(groups.zones.zoneList.size(), 1u);
  EXPECT_EQ(groups.zones.censusTimer, 1.0f);
  groups.Reset();
  EXPECT_TRUE(groups.zones.zoneList.empty());
  EXPECT_EQ(groups.zones.censusTimer, 0.0f);
  EXPECT_EQ(groups.zones.FindZone(7), nullptr);
}

}  // namespace
