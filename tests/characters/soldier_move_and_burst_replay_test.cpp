// The soldiers stay in step with a recording of a move and a burst: on the
// sample level "outpost" Alpha is sent across the yard by a move record,
// Bravo's second soldier walks into the east yard, where the Axis guard by
// the farmhouse sees him, and the guard fires bursts at him until one wounds
// him. The recording replays with the walk, the shots and the wound at the
// same frames and every synchronisation value matching frame for frame. A
// world snapshot taken mid-walk, read into a fresh level, goes on with the
// same values too.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "foundation/class_table.h"
#include "app/game_status.h"
#include "app/level/sample_level_log_test.h"
#include "app/recording.h"
#include "app/world_snapshot.h"
#include "characters/soldier.h"
#include "sample_soldier_named.h"
#include "core/debug/console.h"
#include "core/serial/bit_buffer.h"
#include "core/time/game_random.h"
#include "world/world_services.h"

namespace {

constexpr uint32_t kFrames = 680;
constexpr uint32_t kMoveFrame = 10;
// Bravo's second soldier sets off for the east yard (a console path, which
// no record carries: the replay sends it again at the same frame), his team
// holding its own answers to the enemy so that he does not down the guard
// first.
constexpr uint32_t kYardWalkFrame = 2;
// The guard's bursts at him once he stands in the yard, until one wounds him.
constexpr uint32_t kBurstFrames[] = {300, 375, 450, 525, 600};
// The mid-walk snapshot's run.
constexpr uint32_t kWalkFrames = 200;
constexpr uint32_t kWalkFrame = 10;
constexpr uint32_t kSnapshotFrame = 40;

bool IsBurstFrame(uint32_t frame) {
  for (uint32_t f : kBurstFrames)
    if (f == frame) return true;
  return false;
}

class SoldierMoveAndBurstReplayTest : public SeedKeepingTest<SampleLevelLogTest> {
 protected:
  static CSoldier* Named(const char* name) { return SampleSoldierNamed(name); }
  // Alpha's move goes as a record (the recording keeps it); Bravo's walk
  // and the guard's bursts are console commands, which no record carries,
  // so the replay gives them again before the same frames.
  void Send(uint32_t frame) {
    if (frame == kMoveFrame) {
      ASSERT_TRUE(ExecuteConsoleCommand("Net.Send 1 0.0 0.0 0.0 0.0 0.0 0.0 -10.0 0.0 -2.0 Alpha 0 -1 -1"));
    }
    Console(frame);
  }
  void Console(uint32_t frame) {
    const CSoldier* target = Named("bravo_2");
    if (frame == kYardWalkFrame && target != nullptr && target->AISoldierOfUnit() != nullptr) {
      char walk[48];
      std::snprintf(walk, sizeof walk, "AI.Path Bravo %d 8 0 -5", target->AISoldierOfUnit()->fire_team_slot);
      ASSERT_TRUE(ExecuteConsoleCommand(walk));
      ASSERT_TRUE(ExecuteConsoleCommand("AI.SelfPreservation Bravo off"));
    }
    if (IsBurstFrame(frame) && target != nullptr && target->HealthState() == 0) {
      ASSERT_TRUE(ExecuteConsoleCommand("Char.Fire bravo_2 enemy_1"));
    }
  }
  struct FrameTrace {
    uint32_t sync = 0;
    uint32_t ai = 0;
    size_t moved = 0;
    size_t shots = 0;
    int32_t health = 0;
    bool operator==(const FrameTrace&) const = default;
  };
  FrameTrace Trace() const {
    const CSoldier* hit = Named("bravo_2");
    return {ComputeRecordingSyncValue(), CAIManager::Get().ComputeChecksum(), Logged("move order: queued"),
            Logged(" fires at ("), hit != nullptr ? hit->HealthState() : -1};
  }
};

TEST_F(SoldierMoveAndBurstReplayTest, AMoveAndABurstThatWoundsReplayFrameForFrame) {
  StartUp();
  CGameRandom::Get().SetSeed(0x5EED0053u);
  EnterGame("outpost");
  ASSERT_TRUE(CGameStatus::Get().HasRecord());
  log_.clear();
  std::vector<FrameTrace> recorded;
  bool walked = false;
  for (uint32_t frame = 1; frame < kFrames; ++frame) {
    Send(frame);
    Frame();
    recorded.push_back(Trace());
    if (const CSoldier* a = Named("soldier_a"); a != nullptr && a->IsMoving()) walked = true;
  }
  // The run did what it was for: Alpha walked, the guard fired, a burst
  // wounded Bravo's soldier.
  EXPECT_GE(recorded.back().moved, 1u) << LogText().substr(0, 4000);
  EXPECT_TRUE(walked);
  EXPECT_GE(recorded.back().shots, 1u);
  EXPECT_GE(recorded.back().health, 2) << LogText().substr(0, 4000);
  ASSERT_TRUE(CGameStatus::Get().SaveRecordingAs(u"move_burst", false));
  ReturnToShell();
  CGameRandom::Get().SetSeed(0xBAD5EEDu);

  uint32_t played = 0;
  const std::vector<FrameTrace> replayed = ReplayTraces("Default.move_burst.replay", recorded.size(), [&] {
    const FrameTrace trace = Trace();
    ++played;
    Console(played + 1);
    return trace;
  });
  ASSERT_EQ(replayed.size(), recorded.size());
  for (size_t i = 0; i < recorded.size(); ++i) {
    EXPECT_EQ(replayed[i].moved, recorded[i].moved) << "frame " << i + 1;
    EXPECT_EQ(replayed[i].shots, recorded[i].shots) << "frame " << i + 1;
    EXPECT_EQ(replayed[i].health, recorded[i].health) << "frame " << i + 1;
    EXPECT_EQ(replayed[i].ai, recorded[i].ai) << "frame " << i + 1;
    EXPECT_EQ(replayed[i].sync, recorded[i].sync) << "frame " << i + 1;
    if (!(replayed[i] == recorded[i])) break;
  }
  ReturnToShell();
  Quit();
}

// A world snapshot taken while the soldiers walk (sent by the console, as
// the character's own walk), read into a fresh level, goes on with the same
// synchronisation values frame for frame.
TEST_F(SoldierMoveAndBurstReplayTest, AWorldSnapshotTakenMidWalkGoesOnWithTheSameSynchronisationValues) {
  StartUp();
  CGameRandom::Get().SetSeed(0x5EED0153u);
  EnterGame("outpost");
  std::vector<uint8_t> bytes(1024 * 1024);
  CBitBuffer snapshot(bytes.data(), bytes.size(), false);
  std::vector<FrameTrace> recorded;
  bool walking_at_snapshot = false;
  for (uint32_t frame = 1; frame < kWalkFrames; ++frame) {
    if (frame == kWalkFrame) {
      ASSERT_TRUE(ExecuteConsoleCommand("Char.Walk 0 6"));
    }
    Frame();
    recorded.push_back(Trace());
    if (frame == kSnapshotFrame) {
      const CSoldier* a = Named("soldier_a");
      walking_at_snapshot = a != nullptr && a->IsMoving();
      ASSERT_TRUE(SaveWorldSnapshot(snapshot, CClassTable::Get()));
    }
  }
  EXPECT_TRUE(walking_at_snapshot);
  ReturnToShell();
  EnterGame("outpost");
  ASSERT_TRUE(snapshot.SetPosition(0));
  ASSERT_TRUE(LoadWorldSnapshot(snapshot, CClassTable::Get())) << LogText();
  const CSoldier* a = Named("soldier_a");
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->IsMoving());
  for (uint32_t frame = kSnapshotFrame + 1; frame < kWalkFrames; ++frame) {
    Frame();
    const FrameTrace now = Trace();
    const FrameTrace& then = recorded[frame - 1];
    EXPECT_EQ(now.ai, then.ai) << "frame " << frame;
    EXPECT_EQ(now.sync, then.sync) << "frame " << frame;
    if (now.sync != then.sync || now.ai != then.ai) break;
  }
  ReturnToShell();
  Quit();
}

}  // namespace
