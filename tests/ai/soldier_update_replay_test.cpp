// The soldiers' and teams' own frames stay in step with a recording: an
// idle run of the sample level, in which the squads grow bored, kneel,
// fidget and report their ammunition and contacts, replays with each
// fidget, kneel and report at the same frame and every synchronisation
// value (which carries the AI checksum) matching frame for frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/ai_manager.h"
#include "app/game_status.h"
#include "app/level/sample_level_log_test.h"
#include "app/recording.h"
#include "core/time/game_random.h"

namespace {

constexpr uint32_t kSoldierUpdateReplayFrames = 600;

class SoldierUpdateReplayTest : public SeedKeepingTest<SampleLevelLogTest> {
 protected:
  struct FrameTrace {
    uint32_t sync = 0;
    uint32_t ai = 0;
    size_t fidgets = 0;
    size_t kneels = 0;
    size_t reports = 0;
    bool operator==(const FrameTrace&) const = default;
  };
  FrameTrace Trace() const {
    return {ComputeRecordingSyncValue(), CAIManager::Get().ComputeChecksum(), Logged("fidgets: clip"),
            Logged("kneels, bored"), Logged(" reports ")};
  }
};

TEST_F(SoldierUpdateReplayTest, AnIdleRunReplaysItsFidgetsReportsAndSynchronisationValuesFrameForFrame) {
  StartUp();
  CGameRandom::Get().SetSeed(0x5EED0056u);
  EnterGame("outpost");
  ASSERT_TRUE(CGameStatus::Get().HasRecord());
  log_.clear();
  std::vector<FrameTrace> recorded;
  for (uint32_t frame = 1; frame < kSoldierUpdateReplayFrames; ++frame) {
    Frame();
    recorded.push_back(Trace());
  }
  // The run did the soldiers' own work.
  EXPECT_GT(recorded.back().fidgets, 0u) << LogText().substr(0, 4000);
  EXPECT_GT(recorded.back().kneels, 0u);
  EXPECT_GT(recorded.back().reports, 0u);
  ASSERT_TRUE(CGameStatus::Get().SaveRecordingAs(u"idle_run", false));
  ReturnToShell();
  CGameRandom::Get().SetSeed(0xBAD5EEDu);

  const std::vector<FrameTrace> replayed =
      ReplayTraces("Default.idle_run.replay", recorded.size(), [this] { return Trace(); });
  ASSERT_EQ(replayed.size(), recorded.size());
  for (size_t i = 0; i < recorded.size(); ++i) {
    EXPECT_EQ(replayed[i].fidgets, recorded[i].fidgets) << "frame " << i + 1;
    EXPECT_EQ(replayed[i].kneels, recorded[i].kneels) << "frame " << i + 1;
    EXPECT_EQ(replayed[i].reports, recorded[i].reports) << "frame " << i + 1;
    EXPECT_EQ(replayed[i].ai, recorded[i].ai) << "frame " << i + 1;
    EXPECT_EQ(replayed[i].sync, recorded[i].sync) << "frame " << i + 1;
    if (!(replayed[i] == recorded[i])) break;
  }
  ReturnToShell();
  Quit();
}

}  // namespace
