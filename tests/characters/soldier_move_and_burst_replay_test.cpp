// The soldiers stay in step with a recording of a move and a burst: on the
// sample level "outpost" Alpha is sent across the yard by a move record and
// a soldier of Bravo is ordered, by a precision-shot record, to fire at the
// Axis guard, whose wound takes him down. The recording replays with the
// walk, the shots and the wound at the same frames and every
// synchronisation value matching frame for frame. A world snapshot taken
// mid-walk, read into a fresh level, goes on with the same values too.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "app/class_table.h"
#include "app/game_status.h"
#include "app/level/sample_level_log_test.h"
#include "app/recording.h"
#include "app/world_snapshot.h"
#include "characters/soldier.h"
#include "core/debug/console.h"
#include "core/serial/bit_buffer.h"
#include "core/time/game_random.h"
#include "net/net_object_ids.h"
#include "world/world_services.h"

namespace {

constexpr uint32_t kFrames = 420;
constexpr uint32_t kMoveFrame = 10;
constexpr uint32_t kShotFrame = 40;
constexpr uint32_t kSnapshotFrame = 60;

class SoldierMoveAndBurstReplayTest : public SeedKeepingTest<SampleLevelLogTest> {
 protected:
  static CSoldier* Named(const char* name) {
    for (CHuman* human : CWorldRegistry::Get().characters) {
      if (human->IsType(kTypeCSoldier) && human->NameHash() == CrcString(0, name)) return static_cast<CSoldier*>(human);
    }
    return nullptr;
  }
  // The records of the run: Alpha's move, then bravo_1's precision shot
  // from his eye toward the guard's neck.
  void Send(uint32_t frame) {
    if (frame == kMoveFrame) {
      ASSERT_TRUE(ExecuteConsoleCommand("Net.Send 1 0.0 0.0 0.0 0.0 0.0 0.0 -10.0 0.0 -2.0 Alpha 0 -1 -1"));
    } else if (frame == kShotFrame) {
      CSoldier* shooter = Named("bravo_1");
      CSoldier* target = Named("enemy_1");
      ASSERT_NE(shooter, nullptr);
      ASSERT_NE(target, nullptr);
      CAISoldier* actor = shooter->AISoldierOfUnit();
      ASSERT_NE(actor, nullptr);
      const Vector3 eye = actor->GetEyePosition();
      const Vector3 neck = target->GetNeckPosition();
      const std::string record = "Net.Send 30 " + std::to_string(eye.x) + " " + std::to_string(eye.y) + " " +
                                 std::to_string(eye.z) + " " + std::to_string(neck.x - eye.x) + " " +
                                 std::to_string(neck.y - eye.y) + " " + std::to_string(neck.z - eye.z) + " " +
                                 std::to_string(CNetObjectIds::Get().NetIdOf(actor)) + " 0 0.0 0.0";
      ASSERT_TRUE(ExecuteConsoleCommand(record.c_str()));
    }
  }
  struct FrameTrace {
    uint32_t sync = 0;
    uint32_t ai = 0;
    size_t moved = 0;
    size_t shots = 0;
    int32_t guard_health = 0;
    bool operator==(const FrameTrace&) const = default;
  };
  FrameTrace Trace() const {
    const CSoldier* guard = Named("enemy_1");
    return {ComputeRecordingSyncValue(), CAIManager::Get().ComputeChecksum(), Logged("move order: queued"),
            Logged(" fires at ("), guard != nullptr ? guard->HealthState() : -1};
  }
};

TEST_F(SoldierMoveAndBurstReplayTest, AMoveAndABurstThatWoundsReplayFrameForFrameAlsoFromAMidWalkSnapshot) {
  StartUp();
  CGameRandom::Get().SetSeed(0x5EED0053u);
  EnterGame("outpost");
  ASSERT_TRUE(CGameStatus::Get().HasRecord());
  log_.clear();
  std::vector<FrameTrace> recorded;
  std::vector<uint8_t> bytes(1024 * 1024);
  CBitBuffer snapshot(bytes.data(), bytes.size(), false);
  bool walking_at_snapshot = false;
  for (uint32_t frame = 1; frame < kFrames; ++frame) {
    Send(frame);
    Frame();
    recorded.push_back(Trace());
    if (frame == kSnapshotFrame) {
      const CSoldier* a = Named("soldier_a");
      walking_at_snapshot = a != nullptr && a->IsMoving();
      ASSERT_TRUE(SaveWorldSnapshot(snapshot, CClassTable::Get()));
    }
  }
  // The run did what it was for: Alpha walked, bravo_1 fired, the guard
  // went down.
  EXPECT_GE(recorded.back().moved, 1u) << LogText().substr(0, 4000);
  EXPECT_TRUE(walking_at_snapshot);
  EXPECT_GE(recorded.back().shots, 1u) << LogText().substr(0, 4000);
  EXPECT_GE(recorded.back().guard_health, 2);
  ASSERT_TRUE(CGameStatus::Get().SaveRecordingAs(u"move_burst", false));
  ReturnToShell();
  CGameRandom::Get().SetSeed(0xBAD5EEDu);

  const std::vector<FrameTrace> replayed =
      ReplayTraces("Default.move_burst.replay", recorded.size(), [this] { return Trace(); });
  ASSERT_EQ(replayed.size(), recorded.size());
  for (size_t i = 0; i < recorded.size(); ++i) {
    EXPECT_EQ(replayed[i].moved, recorded[i].moved) << "frame " << i + 1;
    EXPECT_EQ(replayed[i].shots, recorded[i].shots) << "frame " << i + 1;
    EXPECT_EQ(replayed[i].guard_health, recorded[i].guard_health) << "frame " << i + 1;
    EXPECT_EQ(replayed[i].ai, recorded[i].ai) << "frame " << i + 1;
    EXPECT_EQ(replayed[i].sync, recorded[i].sync) << "frame " << i + 1;
    if (!(replayed[i] == recorded[i])) break;
  }
  ReturnToShell();

  // From the mid-walk snapshot: the shot is long sent, the walk goes on.
  EnterGame("outpost");
  ASSERT_TRUE(snapshot.SetPosition(0));
  ASSERT_TRUE(LoadWorldSnapshot(snapshot, CClassTable::Get())) << LogText();
  const CSoldier* a = Named("soldier_a");
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->IsMoving());
  log_.clear();
  for (uint32_t frame = kSnapshotFrame + 1; frame < kFrames; ++frame) {
    Frame();
    const FrameTrace now = Trace();
    const FrameTrace& then = recorded[frame - 1];
    EXPECT_EQ(now.guard_health, then.guard_health) << "frame " << frame;
    EXPECT_EQ(now.ai, then.ai) << "frame " << frame;
    EXPECT_EQ(now.sync, then.sync) << "frame " << frame;
    if (now.sync != then.sync || now.ai != then.ai) break;
  }
  ReturnToShell();
  Quit();
}

}  // namespace
