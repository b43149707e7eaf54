// The short orders stay in step with a recording: a run of the sample level
// in which the console sends Alpha a take-cover, a face and a cancel record
// replays with each order handled, each action queued and each answer
// spoken at the same frame, and every synchronisation value (which carries
// the AI checksum, voice records included) matching frame for frame. The
// replay sends nothing of its own: the orders come from the recording.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/ai_manager.h"
#include "app/game_status.h"
#include "app/level/sample_level_log_test.h"
#include "app/recording.h"
#include "core/debug/console.h"
#include "core/time/game_random.h"

namespace {

constexpr uint32_t kFrames = 260;

class OrdersReplayTest : public SeedKeepingTest<SampleLevelLogTest> {
 protected:
  static void Send(uint32_t frame) {
    const char* record = frame == 10    ? "Net.Send 5 Alpha -1"
                         : frame == 90  ? "Net.Send 9 Alpha 0.6 0.0 0.8"
                         : frame == 170 ? "Net.Send 6 Alpha -1 0"
                                        : nullptr;
    if (record != nullptr) {
      ASSERT_TRUE(ExecuteConsoleCommand(record));
    }
  }
  // What the frame did, for the comparison: the synchronisation value, the
  // AI checksum and how many handler, action and speech lines the log holds.
  struct FrameTrace {
    uint32_t sync = 0;
    uint32_t ai = 0;
    size_t handled = 0;
    size_t queued = 0;
    size_t spoken = 0;
    bool operator==(const FrameTrace&) const = default;
  };
  FrameTrace Trace() const {
    return {ComputeRecordingSyncValue(), CAIManager::Get().ComputeChecksum(), Logged("handled by CAIManager::On"),
            Logged(" order: queued CAITeam"), Logged("speaks cue Speech::")};
  }
};

TEST_F(OrdersReplayTest, TakeCoverFaceAndCancelReplayAtTheirFramesWithEverySynchronisationValueMatching) {
  StartUp();
  CGameRandom::Get().SetSeed(0x5EED0065u);
  EnterGame("outpost");
  ASSERT_TRUE(CGameStatus::Get().HasRecord());
  log_.clear();
  std::vector<FrameTrace> recorded;
  for (uint32_t frame = 1; frame < kFrames; ++frame) {
    Send(frame);
    Frame();
    recorded.push_back(Trace());
  }
  // Each order was handled and acted on in the recorded run.
  EXPECT_EQ(Logged("take-cover order: queued CAITeamTakeCoverAction"), 1u) << LogText();
  EXPECT_EQ(Logged("face order: queued CAITeamTurnAction"), 1u) << LogText();
  EXPECT_EQ(Logged("AI manager received TeamCancelOrderMessage"), 1u) << LogText();
  EXPECT_GT(recorded.back().spoken, 0u);
  ASSERT_TRUE(CGameStatus::Get().SaveRecordingAs(u"orders_run", false));
  ReturnToShell();
  CGameRandom::Get().SetSeed(0xBAD5EEDu);

  const std::vector<FrameTrace> replayed =
      ReplayTraces("Default.orders_run.replay", recorded.size(), [this] { return Trace(); });
  ASSERT_EQ(replayed.size(), recorded.size());
  for (size_t i = 0; i < recorded.size(); ++i) {
    EXPECT_EQ(replayed[i].handled, recorded[i].handled) << "frame " << i + 1;
    EXPECT_EQ(replayed[i].queued, recorded[i].queued) << "frame " << i + 1;
    EXPECT_EQ(replayed[i].spoken, recorded[i].spoken) << "frame " << i + 1;
    EXPECT_EQ(replayed[i].ai, recorded[i].ai) << "frame " << i + 1;
    EXPECT_EQ(replayed[i].sync, recorded[i].sync) << "frame " << i + 1;
    if (!(replayed[i] == recorded[i])) break;
  }
  ReturnToShell();
  Quit();
}

}  // namespace
