// A world snapshot of "outpost" taken with two save points registered and a
// scripted fire order under way (the guard's FireAtPoint from the console):
// read into a fresh load of the level it gives back the save points and the
// fire action, and the next frames give the same synchronisation values as
// the run that was not interrupted. Shell -> Game -> Shell -> Game leaves
// no save point of the first level behind.
#include <gtest/gtest.h>

#include <vector>

#include "ai/actions/sample_delta_team.h"
#include "ai/actions/soldier_actions.h"
#include "app/recording.h"
#include "core/debug/console.h"
#include "script/npc/group_manager.h"

namespace {

constexpr int kFrames = 60;

class SavePointsSnapshotTest : public SampleDeltaTeamTest {
 protected:
  std::vector<uint32_t> RunOn() {
    std::vector<uint32_t> sync;
    for (int frame = 0; frame < kFrames; ++frame) {
      Frame(33);
      sync.push_back(ComputeRecordingSyncValue());
    }
    return sync;
  }
};

TEST_F(SavePointsSnapshotTest, SavePointsAndAScriptedFireOrderLoadAndThePlayGoesOnInStep) {
  StartUp();
  EnterGame("outpost");
  CSavePointManager& points = CSavePointManager::Get();
  ReturnToShell();
  EXPECT_TRUE(points.SavePoints().empty());
  // A point left behind (as by a level that never ended) is gone at the
  // next level's start.
  points.RegisterSavePoint(CrcStringConst("stale"), true, 1);
  EnterGame("outpost");
  EXPECT_EQ(points.FindSavePoint(CrcStringConst("stale")), nullptr);
  ASSERT_TRUE(points.IsActive());

  points.RegisterSavePoint(CrcStringConst("alpha_in_yard"), true, CrcStringConst("yard_save"));
  points.RegisterSavePoint(CrcStringConst("gate_approach"), true, CrcStringConst("gate_save"));
  points.Next();
  ASSERT_TRUE(ExecuteConsoleCommand("Script.Command enemy_1 FireAtPoint squad_approach"));
  EXPECT_TRUE(Logged("FireAtPoint queues a fire request")) << LogText();
  for (int frame = 0; frame < 3; ++frame) Frame(33);
  const size_t saved_count = points.SavePoints().size();
  ASSERT_GE(saved_count, 2u);

  Snapshot snapshot;
  ASSERT_NO_FATAL_FAILURE(TakeSnapshot(snapshot));
  const std::vector<uint32_t> uninterrupted = RunOn();

  log_.clear();
  ASSERT_NO_FATAL_FAILURE(ReloadSnapshot(snapshot));
  ASSERT_EQ(points.SavePoints().size(), saved_count);
  const CSavePointManager::SavePoint* gate = points.FindSavePoint(CrcStringConst("gate_approach"));
  ASSERT_NE(gate, nullptr);
  EXPECT_EQ(gate->active, 1);
  EXPECT_EQ(gate->name, CrcStringConst("gate_save"));
  EXPECT_EQ(gate->index, 1);
  EXPECT_EQ(points.current_index, 1);
  const std::vector<uint32_t> resumed = RunOn();
  ASSERT_EQ(resumed.size(), uninterrupted.size());
  for (size_t i = 0; i < resumed.size(); ++i) EXPECT_EQ(resumed[i], uninterrupted[i]) << "frame " << i + 1;
  ReturnToShell();
  EXPECT_TRUE(points.SavePoints().empty());
}

}  // namespace
