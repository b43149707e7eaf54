// A capturable spawn node closes the way into its navigation region (the
// neighbours' cells leading in take the barrier bit and the cubbyhole group)
// and shows a score objective; both follow the node's settings through owner
// changes and survive a save and load.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ai/nav/nav_test_level.h"
#include "core/serial/bit_buffer.h"
#include "world/objectives.h"
#include "world/spawn_node.h"

namespace {

// A room S (1..3) with a cell into each of four rooms round it: an open
// cell south, a doorway east, a low wall north (no way through), an open
// cell west whose back cell is a doorway of its own.
constexpr const char* kCubby = R"(
region S
  corner 1 1
  corner 3 1 flags 0x1
  corner 3 3 flags 0x40 height 0.9
  corner 1 3
end
region South
  corner 0 0
  corner 4 0
  corner 3 1
  corner 1 1
end
region East
  corner 4 0
  corner 4 4
  corner 3 3 flags 0x1
  corner 3 1
end
region North
  corner 4 4
  corner 0 4
  corner 1 3 flags 0x40 height 0.9
  corner 3 3
end
region West
  corner 0 4
  corner 0 0
  corner 1 1 flags 0x1
  corner 1 3
end
)";

constexpr uint32_t kMessage = CrcStringConst("range.score.here");

class SpawnNodeCaptureTest : public NavLevelTest {
 protected:
  void SetUp() override {
    NavLevelTest::SetUp();
    CObjectiveManager::Get().Reset();
    Load(kCubby);
    CWaypointPath path;
    path.name_hash = CrcStringConst("cubby");
    path.waypoints.resize(2);
    path.waypoints[0].position = Vector3{2.0f, 0.0f, 2.0f};
    path.waypoints[1].position = Vector3{2.5f, 0.0f, 2.0f};
    node_.name_hash = path.name_hash;
    node_.SetPath(path);
  }
  void TearDown() override {
    node_.Reset();
    CObjectiveManager::Get().Reset();
    NavLevelTest::TearDown();
  }

  // The cell of the neighbour that leads into S.
  static CNavCell* BackCell(const char* neighbour) {
    CNavRegion* region = Region(neighbour);
    for (int i = 0; i < region->GetCellCount(); ++i)
      if (region->GetCell(i)->Neighbour() == Region("S")) return region->GetCell(i);
    return nullptr;
  }
  // How many back cells carry the barrier bit and the cubbyhole group.
  static int ClosedBackCells() {
    int closed = 0;
    for (const char* name : {"South", "East", "North", "West"}) {
      const CNavCell* cell = BackCell(name);
      const bool barrier = (cell->CellFlags() & nav_cell_flag::kBarrier) != 0;
      EXPECT_EQ(barrier, cell->GroupId() == kCubbyholeBlockedGroup) << name;
      closed += barrier ? 1 : 0;
    }
    return closed;
  }

  CSpawnNode node_;
};

TEST_F(SpawnNodeCaptureTest, OwnerChangesKeepTheBlockedCellsAndTheObjectiveTheSettingsAsk) {
  const uint16_t own_flags[4] = {Cell("S", 0)->CellFlags(), Cell("S", 1)->CellFlags(), Cell("S", 2)->CellFlags(),
                                 Cell("S", 3)->CellFlags()};
  struct Step {
    const char* what;
    uint32_t owner;
    bool blocked;
    bool show;
    int closed_cells;  // the neighbours' cells leading in that are closed
    int objectives;    // objectives listed with the manager
  };
  // The north cell is a low wall, no way in: its back cell stays open.
  const Step steps[] = {
      {"set up for the Allies", CrcStringConst("Allies"), true, true, 3, 1},
      {"captured by the Axis", CrcStringConst("Axis"), true, true, 3, 1},
      {"set up again, the objective off", CrcStringConst("Axis"), true, false, 3, 0},
      {"opened for anybody", kAnyFaction, false, false, 0, 0},
      {"closed again for nobody", kNoFaction, true, true, 3, 1},
      {"the same once more", kNoFaction, true, true, 3, 1},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    node_.SetOwner(step.owner);
    node_.SetBlocked(step.blocked);
    node_.SetScoreObjective(false, step.show, kMessage);
    EXPECT_EQ(node_.owner_faction, step.owner);
    EXPECT_EQ(node_.blocked, step.blocked);
    EXPECT_EQ(ClosedBackCells(), step.closed_cells);
    EXPECT_EQ(CObjectiveManager::Get().Count(), step.objectives);
    EXPECT_EQ(node_.score_objective != nullptr, step.show);
    EXPECT_FALSE(node_.despawn_on_score);
    EXPECT_EQ(node_.objective_message, kMessage);
    // The node's own region keeps its cells as they were.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Cell("S", i)->CellFlags(), own_flags[i]) << i;
  }
  // The west room's back cell keeps its doorway bit through it all.
  EXPECT_EQ(BackCell("West")->CellFlags(), nav_cell_flag::kBarrier | 0x1);
  node_.SetBlocked(false);
  EXPECT_EQ(BackCell("West")->CellFlags(), 0x1);
  EXPECT_EQ(BackCell("West")->GroupId(), 0u);

  // The objective stands at the node with the message as both texts, and
  // concerns no unit until a flag is carried.
  node_.SetScoreObjective(true, true, kMessage);
  const CObjective* objective = CObjectiveManager::Get().At(0);
  ASSERT_EQ(objective, node_.score_objective.get());
  EXPECT_TRUE(objective->IsActive());
  EXPECT_EQ(objective->GetPosition().x, 2.0f);
  EXPECT_EQ(objective->GetPosition().z, 2.0f);
  EXPECT_EQ(objective->GetDescription(), kMessage);
  EXPECT_EQ(objective->GetShortDescription(), kMessage);
  EXPECT_FALSE(objective->IsForUnit(nullptr));
  // A reset unlists and frees it.
  node_.Reset();
  EXPECT_EQ(node_.score_objective.get(), nullptr);
  EXPECT_EQ(CObjectiveManager::Get().Count(), 0);
}

TEST_F(SpawnNodeCaptureTest, ADestructibleNodeMarksItsRegionOnly) {
  node_.SetDestructible(true);
  EXPECT_TRUE(node_.destructible);
  EXPECT_NE(Region("S")->Flags() & kDestructibleRegionFlag, 0u);
  EXPECT_EQ(Region("West")->Flags() & kDestructibleRegionFlag, 0u);
  node_.SetDestructible(false);
  EXPECT_FALSE(node_.destructible);
  EXPECT_EQ(Region("S")->Flags() & kDestructibleRegionFlag, 0u);
}

TEST_F(SpawnNodeCaptureTest, ANodeInNoRegionOnlyTakesTheFlag) {
  CWaypointPath far;
  far.name_hash = CrcStringConst("far");
  far.waypoints.resize(1);
  far.waypoints[0].position = Vector3{50.0f, 0.0f, 50.0f};
  node_.SetPath(far);
  node_.SetBlocked(true);
  node_.SetDestructible(true);
  EXPECT_TRUE(node_.blocked);
  EXPECT_TRUE(node_.destructible);
  EXPECT_EQ(ClosedBackCells(), 0);
  EXPECT_EQ(Region("S")->Flags() & kDestructibleRegionFlag, 0u);
}

TEST_F(SpawnNodeCaptureTest, ALoadClosesTheCellsAgainAndListsTheObjectiveUnderItsSavedName) {
  node_.SetBlocked(true);
  node_.SetScoreObjective(true, true, kMessage);
  const uint32_t name = node_.score_objective->GetName();
  std::vector<uint8_t> bytes(1024);
  CBitBuffer out(bytes.data(), bytes.size(), false);
  for (int pass : {0, 2, 4}) node_.Serialize(out, pass);

  // The level comes back with its cells as the file has them and no
  // objectives; the node is read into its fresh state.
  node_.Reset();
  CObjectiveManager::Get().Reset();
  Load(kCubby);
  ASSERT_EQ(ClosedBackCells(), 0);
  ASSERT_TRUE(out.SetPosition(0));
  for (int pass : {1, 3, 5}) node_.Serialize(out, pass);
  EXPECT_TRUE(node_.blocked);
  EXPECT_EQ(ClosedBackCells(), 3);
  ASSERT_NE(node_.score_objective.get(), nullptr);
  EXPECT_EQ(CObjectiveManager::Get().Count(), 1);
  EXPECT_EQ(CObjectiveManager::Get().FindByName(name), node_.score_objective.get());
  EXPECT_EQ(node_.score_objective->GetDescription(), kMessage);

  // Read again over itself: still one objective, listed once.
  ASSERT_TRUE(out.SetPosition(0));
  for (int pass : {1, 3, 5}) node_.Serialize(out, pass);
  EXPECT_EQ(CObjectiveManager::Get().Count(), 1);
}

}  // namespace
