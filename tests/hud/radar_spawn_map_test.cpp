// The radar's spawn map without a level: the spawn-point array's size from
// the nodes' positions, the nearest point with the earlier of equals kept,
// the candidate step's repeat delay and its ends, and the blocked state a
// failed confirm leaves for two seconds.
#include "hud/hud_cursor_records.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/text/crc_string.h"
#include "hud/hud_controller.h"
#include "hud/hud_units_test_support.h"
#include "script/waypoint_path.h"
#include "world/spawn_node.h"

namespace {

class RadarSpawnMapTest : public HUDUnitsTest {
 protected:
  void SetUp() override {
    HUDUnitsTest::SetUp();
    CSpawnManager::Get().spawn_nodes.clear();
    Radar().Reset();
    CHUDController::Get().spectator_state = CHUDController::kPlaying;
  }
  void TearDown() override {
    Radar().Shutdown();
    CSpawnManager::Get().spawn_nodes.clear();
    HUDUnitsTest::TearDown();
  }
  static CRadar& Radar() { return CRadar::Get(); }
  // A node whose path has `positions` waypoints, the first at `at`.
  CSpawnNode* AddNode(uint32_t name, int positions, const Vector3& at = {0, 0, 0}) {
    paths_.push_back(std::make_unique<CWaypointPath>());
    CWaypointPath& path = *paths_.back();
    path.name_hash = name;
    for (int i = 0; i < positions; ++i) {
      CWaypoint point;
      point.position = Vector3{at.x + static_cast<float>(i), at.y, at.z};
      path.waypoints.push_back(point);
    }
    nodes_.push_back(std::make_unique<CSpawnNode>());
    CSpawnNode* node = nodes_.back().get();
    node->name_hash = name;
    node->path = &path;
    node->in_use = true;
    CSpawnManager::Get().spawn_nodes.push_back(node);
    return node;
  }

  std::vector<std::unique_ptr<CWaypointPath>> paths_;
  std::vector<std::unique_ptr<CSpawnNode>> nodes_;
};

TEST_F(RadarSpawnMapTest, TheArrayHoldsOnePlacePerSmallNodeAndThePositionsLessTwoOfALargerOne) {
  struct Case {
    std::vector<int> positions;
    int32_t capacity;
  } const cases[] = {
      {{}, 0}, {{1}, 1}, {{2}, 1}, {{3}, 1}, {{5}, 3}, {{1, 2, 3, 5}, 6}, {{0, 4}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.capacity);
    CSpawnManager::Get().spawn_nodes.clear();
    uint32_t name = 0x100;
    for (int positions : c.positions) AddNode(name++, positions);
    EXPECT_EQ(CRadar::CountSpawnPositions(), c.capacity);
    Radar().Init();
    EXPECT_EQ(Radar().spawn_capacity, c.capacity);
    EXPECT_EQ(Radar().widget_capacity, c.capacity + CRadar::kExtraWidgets);
  }
}

TEST_F(RadarSpawnMapTest, TheNearestPointIsSelectedAndOfEqualsTheEarlier) {
  for (int i = 0; i < 4; ++i) AddNode(0x200 + i, 1);
  CRadar& radar = Radar();
  radar.Init();
  ASSERT_EQ(radar.spawn_capacity, 4);
  struct Case {
    Vector3 points[3];
    int32_t expected;
  } const cases[] = {
      {{{5, 0, 0}, {0, 0, 5}, {-5, 0, 0}}, 0},     // all at 5 m: the first
      {{{0, 0, -6}, {3, 0, 4}, {4, 0, 3}}, 1},     // the second and third tie at 5 m
      {{{9, 0, 9}, {8, 0, 0}, {0.5f, 40, 0}}, 2},  // height does not count
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    radar.centre = Vector3{0, 0, 0};
    radar.spawn_count = 3;
    for (int i = 0; i < 3; ++i) radar.spawn_points[i] = RadarSpawnPoint{c.points[i], nodes_[i].get(), -1};
    radar.SelectNearestSpawnPoint();
    EXPECT_EQ(radar.selected_spawn_point, c.expected);
    ASSERT_NE(radar.GetSelectedSpawnPoint(), nullptr);
    EXPECT_EQ(radar.GetSelectedSpawnPoint()->extra, -1);
  }
  // Nothing to choose from: no selection.
  radar.spawn_count = 0;
  radar.SelectNearestSpawnPoint();
  EXPECT_EQ(radar.selected_spawn_point, -1);
  EXPECT_EQ(radar.GetSelectedSpawnPoint(), nullptr);
}

TEST_F(RadarSpawnMapTest, RightTwiceWithinAFifthOfASecondMovesOnceAndStopsAtTheLastCandidate) {
  CRadar& radar = Radar();
  radar.candidate_count = 3;
  radar.selected_candidate = 1;
  radar.repeat_delay = 0.0f;
  const struct {
    float elapsed;  // frame time before the step
    int32_t step;
    int32_t selected;
  } steps[] = {
      {0.0f, 1, 2},    // moves to the last
      {0.1f, -1, 2},   // 0.1 s later: still held
      {0.15f, 1, 2},   // free again, and already on the last
      {0.0f, -1, 2},   // the step above started the delay again
      {0.25f, -1, 1},  // back one
      {0.25f, -1, 0},
      {0.25f, -1, 0},  // and no further than the first
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.elapsed);
    radar.Update(s.elapsed);
    radar.CycleCandidate(s.step);
    EXPECT_EQ(radar.selected_candidate, s.selected);
  }
  // A blocked map does not step.
  radar.Update(0.25f);
  radar.spawn_blocked = 1;
  radar.CycleCandidate(1);
  EXPECT_EQ(radar.selected_candidate, 0);
}

TEST_F(RadarSpawnMapTest, AFailedConfirmBlocksTheMapForTwoSecondsOfPromptTime) {
  CSpawnNode* node = AddNode(0x300, 1);
  CFactionSlot* slot = CFactionManager::Get().CreateSlot(0x51, CList<uint32_t>{}, true, false, 0, 0, 5);
  player_->slots.push_back(slot);
  CCore* character = Unit(0x71, Vector3{0, 0, 0});
  CRadar& radar = Radar();
  radar.Init();
  radar.mode = CRadar::kSpawnMode;
  radar.shown = radar.displayed = 1;
  radar.spawn_count = 1;
  radar.spawn_points[0] = RadarSpawnPoint{node->Position(), node, -1};
  radar.selected_spawn_point = 0;
  // A candidate without a group cannot be requested: the confirm fails.
  radar.candidates[0] = RadarSpawnCandidate{character, nullptr};
  radar.candidate_count = 1;
  radar.selected_candidate = 0;
  radar.Select(CrcStringConst("confirm"));
  EXPECT_EQ(radar.requests_sent, 0u);
  ASSERT_EQ(radar.spawn_blocked, 1);
  EXPECT_EQ(radar.blocked_time, 2.0f);
  // Blocked: neither the candidate step nor another confirm's request.
  const struct {
    float dt;
    uint8_t blocked_after;
  } frames[] = {{0.5f, 1}, {1.0f, 1}, {0.25f, 1}, {0.25f, 0}};
  for (const auto& f : frames) {
    SCOPED_TRACE(f.dt);
    EXPECT_TRUE(radar.UpdateSpawnPrompt(f.dt));
    EXPECT_EQ(radar.spawn_blocked, f.blocked_after);
  }
  EXPECT_EQ(radar.blocked_time, 0.0f);
}

}  // namespace
