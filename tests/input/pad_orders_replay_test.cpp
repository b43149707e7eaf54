// The pad's orders replay at their turns: on the sample level a pad picks
// Alpha, pushes the command cursor with the left stick and gives the move
// (ACTION), cancels it while the team walks (B), and gives the fire (X),
// face (right shoulder) and take-cover (Y) orders through the gameplay context. The run's recording, replayed
// with the pad let go, applies each record at the same turn and queues the same team actions at the same
// frames, every synchronisation value matching.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ai/ai_manager.h"
#include "app/game_status.h"
#include "app/level/sample_level_pad_test.h"
#include "app/recording.h"
#include "core/time/game_random.h"
#include "platform/controller/pad_inputs.h"

namespace {

constexpr int kFrames = 300;

class PadOrdersReplayTest : public SeedKeepingTest<SampleLevelPadTest> {
 protected:
  // The pad on frame `frame` of the recorded run: each press is held four
  // frames and let go four.
  static platform::GamepadState PadAt(int frame) {
    platform::GamepadState state;
    const struct {
      int from;
      int to;
      const char* input;
    } presses[] = {{10, 14, "UP"},  {60, 64, "ACTION"},  {96, 100, "CANCEL"},
                   {130, 134, "X"}, {170, 174, "XTRA0"}, {230, 234, "Y"}};
    for (const auto& press : presses) {
      if (frame < press.from || frame >= press.to) continue;
      platform::PadInput pad;
      if (platform::FindPadInput(press.input, &pad)) platform::HoldPadInput(pad, &state);
    }
    if (frame >= 20 && frame < 40) state.axes[platform::kPadLeftY] = 32767;
    return state;
  }
  // What a frame did: the synchronisation value, the AI checksum, and how
  // many records were applied and team actions queued so far.
  struct FrameTrace {
    uint32_t sync = 0;
    uint32_t ai = 0;
    size_t applied = 0;
    size_t queued = 0;
    bool operator==(const FrameTrace&) const = default;
  };
  FrameTrace Trace() const {
    return {ComputeRecordingSyncValue(), CAIManager::Get().ComputeChecksum(),
            Logged("records applied (first: "), Logged(" order: queued CAITeam")};
  }
  // The turn numbers of the applied team records, in order.
  std::vector<int> AppliedTurns() const {
    std::vector<int> turns;
    for (const std::string& line : log_) {
      const size_t at = line.find("turn ");
      if (at == std::string::npos || line.find("records applied (first: ") == std::string::npos) continue;
      turns.push_back(std::atoi(line.c_str() + at + 5));
    }
    return turns;
  }
};

TEST_F(PadOrdersReplayTest, ThePadsOrdersReplayAtTheirTurnsWithEverySynchronisationValueMatching) {
  StartUp();
  pads_.Plug(0, true);
  CGameRandom::Get().SetSeed(0x5EED0055u);
  EnterGame("outpost");
  ASSERT_TRUE(CGameStatus::Get().HasRecord());
  log_.clear();
  std::vector<FrameTrace> recorded;
  for (int frame = 1; frame < kFrames; ++frame) {
    pads_.SetState(0, PadAt(frame));
    Frame(33);
    recorded.push_back(Trace());
  }
  // Each order went through the context into a record.
  for (const char* appended :
       {"order move: kind 1 appended", "order fire: kind 2 appended", "order face: kind 9 appended",
        "order cancel: kind 6 appended", "order take cover: kind 5 appended"})
    EXPECT_EQ(Logged(appended), 1u) << appended << "\n" << LogText();
  const std::vector<int> turns = AppliedTurns();
  ASSERT_GE(turns.size(), 5u) << LogText();
  ASSERT_TRUE(CGameStatus::Get().SaveRecordingAs(u"pad_orders", false));
  ReturnToShell();
  CGameRandom::Get().SetSeed(0xBAD5EEDu);

  pads_.SetState(0, platform::GamepadState{});
  const std::vector<FrameTrace> replayed =
      ReplayTraces("Default.pad_orders.replay", recorded.size(), [this] { return Trace(); });
  // The replay appends nothing of its own; it applies the recorded records.
  EXPECT_EQ(Logged(" appended at turn"), 0u) << LogText();
  EXPECT_EQ(AppliedTurns(), turns) << LogText();
  ASSERT_EQ(replayed.size(), recorded.size());
  for (size_t i = 0; i < recorded.size(); ++i) {
    EXPECT_EQ(replayed[i].applied, recorded[i].applied) << "frame " << i + 1;
    EXPECT_EQ(replayed[i].queued, recorded[i].queued) << "frame " << i + 1;
    EXPECT_EQ(replayed[i].ai, recorded[i].ai) << "frame " << i + 1;
    EXPECT_EQ(replayed[i].sync, recorded[i].sync) << "frame " << i + 1;
    if (!(replayed[i] == recorded[i])) break;
  }
  ReturnToShell();
  Quit();
}

}  // namespace
