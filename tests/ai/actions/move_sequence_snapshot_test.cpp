// A fire order round the west room's wall on "outpost" (team Delta in the
// yard): the team fire action builds its move sequence with the lanes; a
// world snapshot taken while the corner members step off reads back into a
// fresh load with every record on the same soldier, every predecessor on
// its record, and the level plays on to the same values frame by frame.
#include <gtest/gtest.h>

#include <vector>

#include "ai/actions/sample_delta_team.h"
#include "ai/actions/team_fire_action.h"
#include "ai/ai_move_sequencer.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "core/debug/console.h"

namespace {

constexpr int kSequenceFramesAfterSnapshot = 45;

class MoveSequenceSnapshotTest : public SampleDeltaTeamTest {
 protected:
  struct Shape {
    uint32_t soldier = 0;
    std::vector<int32_t> waits_on;
  };
  static std::vector<Shape> ShapeOf(const CAIMoveSequencer& sequencer) {
    std::vector<Shape> shape;
    for (const CAIMoveRecord& record : sequencer.records) {
      const CAISoldier* soldier = AIMoveSequenceSoldier(record.core_id);
      Shape entry;
      entry.soldier = soldier != nullptr ? soldier->name_hash : 0;
      for (const CAIMovePredecessor& predecessor : record.predecessors) entry.waits_on.push_back(predecessor.record);
      shape.push_back(entry);
    }
    return shape;
  }
};

TEST_F(MoveSequenceSnapshotTest, ASequenceSavedMidStepOffComesBackOnTheSameSoldiersAndPlaysOnAlike) {
  CAITeam* team = EnterOutpostWithTeamInYard();
  ASSERT_NE(team, nullptr);
  QuietenSenses(team);
  ASSERT_TRUE(ExecuteConsoleCommand("AI.TeamFire Delta -6 1.5 14"));
  auto* fire = FirstAction<CAITeamFireAction>(team);
  ASSERT_NE(fire, nullptr);
  const CAIActionHandle fire_handle = fire->GetHandle();
  for (int frame = 0; frame < 90 && fire->sequencer.built == 0; ++frame) Frame(33);
  ASSERT_EQ(fire->sequencer.built, 1) << LogText();
  ASSERT_FALSE(fire->sequencer.records.empty());
  EXPECT_TRUE(Logged("move sequence: team")) << LogText();
  Frame(33);
  const std::vector<Shape> before = ShapeOf(fire->sequencer);
  const float elapsed = fire->sequencer.elapsed;
  EXPECT_GT(elapsed, 0.0f);

  Snapshot snapshot;
  ASSERT_NO_FATAL_FAILURE(TakeSnapshot(snapshot));
  const std::vector<SyncTrace> uninterrupted = RunTraced(kSequenceFramesAfterSnapshot);
  log_.clear();
  ASSERT_NO_FATAL_FAILURE(ReloadSnapshot(snapshot));
  EXPECT_FALSE(Logged("saved move sequence refused")) << LogText();
  auto* read = dynamic_cast<CAITeamFireAction*>(CAIActionManager::Get().Find(fire_handle));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->sequencer.built, 1);
  EXPECT_EQ(read->sequencer.elapsed, elapsed);
  const std::vector<Shape> after = ShapeOf(read->sequencer);
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) {
    EXPECT_NE(after[i].soldier, 0u) << "record " << i;
    EXPECT_EQ(after[i].soldier, before[i].soldier) << "record " << i;
    EXPECT_EQ(after[i].waits_on, before[i].waits_on) << "record " << i;
  }
  ExpectSameTraces(RunTraced(kSequenceFramesAfterSnapshot), uninterrupted);
  ReturnToShell();
  EXPECT_EQ(CAIActionManager::Get().UsedSlotCount(), 0);
  Quit();
}

}  // namespace
