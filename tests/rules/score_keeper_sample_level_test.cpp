// The score keeper on the sample level "outpost": a snapshot taken in the
// middle of the mission, read into a fresh load of the level, plays on to
// the same statistics, score-action log, totals and counters as the run
// that was never saved.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/level/sample_level_log_test.h"
#include "app/world_snapshot.h"
#include "core/serial/bit_buffer.h"
#include "core/text/crc_string.h"
#include "core/text/fixed_string.h"
#include "foundation/class_table.h"
#include "rules/score_keeper.h"

namespace {

constexpr uint32_t kScoreSampleAllies = CrcStringConst("Allies");

// What a frame of the keeper gives the rest of the game: every record's
// statistics and total, the counters, the clock and the log's texts.
struct ScoreState {
  std::vector<int32_t> values;
  uint32_t clock_bits = 0;
  std::vector<std::string> log;

  static ScoreState Take() {
    const CScoreKeeper& keeper = CScoreKeeper::Get();
    ScoreState state;
    for (const CFactionScore& record : keeper.factions) {
      state.values.push_back(record.total);
      state.values.insert(state.values.end(), std::begin(record.statistics), std::end(record.statistics));
    }
    for (const CObjectiveScore& objective : keeper.objectives) state.values.push_back(objective.achieved);
    state.values.push_back(keeper.GetGameCounter(0));
    state.values.push_back(keeper.GetGameCounter(1));
    std::memcpy(&state.clock_bits, &keeper.mission_time, sizeof state.clock_bits);
    CFixedString<256> text;
    for (const auto& action : keeper.Actions()) {
      action->Describe(text);
      state.log.emplace_back(text.Text());
    }
    return state;
  }
};

class ScoreKeeperSampleLevelTest : public SampleLevelLogTest {
 protected:
  static constexpr int kFramesAfterTheSave = 20;

  std::vector<ScoreState> PlayOn() {
    std::vector<ScoreState> frames;
    for (int frame = 0; frame < kFramesAfterTheSave; ++frame) {
      Frame(33);
      frames.push_back(ScoreState::Take());
    }
    return frames;
  }
};

TEST_F(ScoreKeeperSampleLevelTest, ASaveMidMissionLoadsToTheSameStatisticsLogAndTotals) {
  StartUp();
  EnterGame("outpost");
  for (int frame = 0; frame < 30; ++frame) Frame(33);
  // A soldier of the player's squad falls: the victim's faction counts the
  // casualty and the log holds the kill.
  Console("Char.Wound 4 soldier_b");
  for (int frame = 0; frame < 5; ++frame) Frame(33);
  CScoreKeeper& keeper = CScoreKeeper::Get();
  ASSERT_EQ(keeper.GetStat(kStatReceivedCasualty, kScoreSampleAllies), 1) << LogText();
  ASSERT_EQ(keeper.Actions().size(), 1u) << LogText();
  keeper.AddToGameCounter(0, 3);

  // The bytes outlive the level's memory.
  std::vector<uint8_t> bytes(256 * 1024);
  CBitBuffer snapshot(bytes.data(), bytes.size(), false);
  ASSERT_TRUE(SaveWorldSnapshot(snapshot, CClassTable::Get()));
  const ScoreState saved = ScoreState::Take();
  const std::vector<ScoreState> unsaved = PlayOn();

  ReturnToShell();
  EnterGame("outpost");
  // The fresh level starts from nothing.
  EXPECT_TRUE(keeper.Actions().empty());
  EXPECT_EQ(keeper.GetStat(kStatReceivedCasualty, kScoreSampleAllies), 0);
  ASSERT_TRUE(snapshot.SetPosition(0));
  ASSERT_TRUE(LoadWorldSnapshot(snapshot, CClassTable::Get())) << LogText();
  // The totals are the frame's: the loaded statistics give the saved ones.
  keeper.UpdateTotals();
  const ScoreState loaded = ScoreState::Take();
  EXPECT_EQ(loaded.values, saved.values);
  EXPECT_EQ(loaded.clock_bits, saved.clock_bits);
  EXPECT_EQ(loaded.log, saved.log);
  const std::vector<ScoreState> replayed = PlayOn();
  for (int frame = 0; frame < kFramesAfterTheSave; ++frame) {
    EXPECT_EQ(replayed[frame].values, unsaved[frame].values) << "frame " << frame;
    EXPECT_EQ(replayed[frame].clock_bits, unsaved[frame].clock_bits) << "frame " << frame;
    EXPECT_EQ(replayed[frame].log, unsaved[frame].log) << "frame " << frame;
  }
  // Targets made after the load take ids the loaded ones do not hold.
  for (const auto& target : keeper.Targets()) EXPECT_LT(target->id, keeper.NextTargetId());
  Quit();
}

}  // namespace
