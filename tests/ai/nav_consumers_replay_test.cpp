// The navigation's users stay in step with a recording on "outpost": a run
// in which Alpha is ordered into the west room (the team steps off in
// sequence), the idle soldiers sweep with their scanners and the jeep is
// destroyed by World.Hit (its AI vehicle disabled) replays to the same
// synchronisation value and AI checksum frame for frame. A world snapshot
// taken mid-sequence plays on in a fresh level as the recorded run did,
// with every record on its soldier; one taken after the jeep's destruction
// loads the AI vehicle disabled and silent. Going back to the front end
// leaves no room, sequence or action behind, and the next level builds its
// room afresh.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "ai/actions/sample_delta_team.h"
#include "ai/ai_move_sequencer.h"
#include "ai/ai_rooms.h"
#include "ai/ai_vehicle.h"
#include "app/game_status.h"
#include "core/debug/console.h"
#include "core/text/crc_string.h"
#include "core/time/game_random.h"
#include "world/game_object.h"
#include "world/world_services.h"

namespace {

constexpr uint32_t kNavConsumersFrames = 200;
constexpr uint32_t kNavConsumersOrderFrame = 10;
constexpr uint32_t kJeepMortalFrame = 120;
constexpr uint32_t kJeepHitFrame = 121;
constexpr uint32_t kNavConsumersMidSequenceFrame = 40;
constexpr uint32_t kJeepDisabledFrame = 140;

// The synchronisation value and the AI checksum after a frame.
struct NavConsumersTrace {
  uint32_t sync = 0;
  uint32_t ai = 0;
  bool operator==(const NavConsumersTrace&) const = default;
};

void PrintTo(const NavConsumersTrace& t, std::ostream* os) { *os << "{sync " << t.sync << ", ai " << t.ai << "}"; }

class NavConsumersReplayTest : public SeedKeepingTest<SampleDeltaTeamTest> {
 protected:
  using FrameTrace = NavConsumersTrace;
  FrameTrace Trace() const { return {ComputeRecordingSyncValue(), CAIManager::Get().ComputeChecksum()}; }

  // The commands of the frame. The move order goes out as a network record,
  // which the recording keeps and its replay plays back; the jeep's hit
  // points and the hit are the console's own, given in every run.
  static void Act(uint32_t frame, bool recording) {
    if (recording && frame == kNavConsumersOrderFrame) {
      ASSERT_TRUE(ExecuteConsoleCommand("Net.Send 1 0.0 0.0 0.0 0.0 0.0 0.0 -4.0 0.0 8.0 Alpha 0 -1 -1"));
    }
    if (frame == kJeepMortalFrame) {
      ASSERT_TRUE(ExecuteConsoleCommand("Object.HitPoints jeep 100 100"));
    }
    if (frame == kJeepHitFrame) {
      ASSERT_TRUE(ExecuteConsoleCommand("World.Hit jeep 100"));
    }
  }
  static CAITeam* Alpha() { return CAIManager::Get().FindTeamByName(CrcStringConst("Alpha")); }
  static const CAIVehicle* Jeep() {
    CGameObject* object = CWorldRegistry::Get().FindVehicle(CrcStringConst("jeep"));
    CAIActor* actor = object != nullptr ? object->GetAIActor() : nullptr;
    return actor != nullptr ? static_cast<const CAIVehicle*>(actor->AsVehicle()) : nullptr;
  }
  // Each record's soldier (name hash) and the records it waits on.
  static std::vector<std::vector<uint32_t>> SequenceShape(const CAIMoveSequencer& sequencer) {
    std::vector<std::vector<uint32_t>> shape;
    for (const CAIMoveRecord& record : sequencer.records) {
      const CAISoldier* soldier = AIMoveSequenceSoldier(record.core_id);
      std::vector<uint32_t> entry{soldier != nullptr ? soldier->name_hash : 0u};
      for (const CAIMovePredecessor& predecessor : record.predecessors)
        entry.push_back(static_cast<uint32_t>(predecessor.record));
      shape.push_back(entry);
    }
    return shape;
  }
  // Plays frames `from`..kNavConsumersFrames - 1 of a run resumed from a snapshot,
  // giving the console's commands, and compares each with the recording.
  void ExpectResumedAsRecorded(uint32_t from, const std::vector<FrameTrace>& recorded) {
    for (uint32_t frame = from; frame < kNavConsumersFrames; ++frame) {
      Act(frame, false);
      Frame();
      ASSERT_EQ(Trace(), recorded[frame - 1]) << "frame " << frame << " after the snapshot";
    }
  }
};

TEST_F(NavConsumersReplayTest, ASequencedMoveSweepsAndADisabledJeepReplayAndResumeFromSnapshotsFrameForFrame) {
  StartUp();
  CGameRandom::Get().SetSeed(0x5EED0125u);
  EnterGame("outpost");
  ASSERT_TRUE(CGameStatus::Get().HasRecord());
  ASSERT_EQ(CAIRoomManager::Get().RoomCount(), 1);
  ASSERT_NE(Jeep(), nullptr);
  log_.clear();
  std::vector<FrameTrace> recorded;
  Snapshot mid_sequence;
  Snapshot after_disabling;
  std::vector<std::vector<uint32_t>> shape_at_snapshot;
  float elapsed_at_snapshot = 0.0f;
  for (uint32_t frame = 1; frame < kNavConsumersFrames; ++frame) {
    Act(frame, true);
    Frame();
    recorded.push_back(Trace());
    if (frame == kNavConsumersMidSequenceFrame) {
      uint8_t built = 0;
      const CAIMoveSequencer* sequencer = Alpha()->GetActionMoveSequencer(&built);
      ASSERT_NE(sequencer, nullptr) << LogText();
      ASSERT_EQ(built, 1);
      ASSERT_EQ(sequencer->records.size(), 5u);
      shape_at_snapshot = SequenceShape(*sequencer);
      elapsed_at_snapshot = sequencer->elapsed;
      ASSERT_NO_FATAL_FAILURE(TakeSnapshot(mid_sequence));
    }
    if (frame == kJeepDisabledFrame) {
      ASSERT_TRUE(Jeep()->IsDisabled());
      ASSERT_NO_FATAL_FAILURE(TakeSnapshot(after_disabling));
    }
  }
  // The run did the work: a sequence of five, each member let go in turn;
  // the soldiers swept; the jeep's AI vehicle disabled once.
  EXPECT_EQ(Logged("move sequence: team 59D598FC record "), 5u) << LogText().substr(0, 6000);
  // The soldiers left idle (Bravo, the spares, the garrison) sweep.
  const size_t sweeps = LoggedAll({"scanner: soldier", " sweeps "});
  EXPECT_GE(sweeps, 2u);
  EXPECT_EQ(Logged("AI vehicle 1B194CB0 disabled"), 1u) << LogText().substr(0, 6000);
  ASSERT_TRUE(CGameStatus::Get().SaveRecordingAs(u"nav_consumers_run", false));
  ReturnToShell();
  CGameRandom::Get().SetSeed(0xBAD5EEDu);

  uint32_t replay_frame = 1;
  const std::vector<FrameTrace> replayed =
      ReplayTraces("Default.nav_consumers_run.replay", recorded.size(), [&] {
        const FrameTrace trace = Trace();
        Act(++replay_frame, false);  // the next frame's commands
        return trace;
      });
  ASSERT_EQ(replayed.size(), recorded.size());
  for (size_t i = 0; i < recorded.size(); ++i) {
    ASSERT_EQ(replayed[i], recorded[i]) << "replayed frame " << i + 1;
  }
  EXPECT_EQ(Logged("move sequence: team 59D598FC record "), 5u);
  EXPECT_EQ(LoggedAll({"scanner: soldier", " sweeps "}), sweeps);
  EXPECT_EQ(Logged("AI vehicle 1B194CB0 disabled"), 1u);

  // Mid-sequence: the same records on the same soldiers, the same clock,
  // and the rest of the run as recorded.
  ASSERT_NO_FATAL_FAILURE(ReloadSnapshot(mid_sequence));
  EXPECT_FALSE(Logged("saved move sequence refused")) << LogText();
  {
    uint8_t built = 0;
    const CAIMoveSequencer* sequencer = Alpha()->GetActionMoveSequencer(&built);
    ASSERT_NE(sequencer, nullptr);
    EXPECT_EQ(built, 1);
    EXPECT_EQ(sequencer->elapsed, elapsed_at_snapshot);
    EXPECT_EQ(SequenceShape(*sequencer), shape_at_snapshot);
  }
  EXPECT_EQ(Trace().ai, recorded[kNavConsumersMidSequenceFrame - 1].ai);
  ExpectResumedAsRecorded(kNavConsumersMidSequenceFrame + 1, recorded);

  // After the destruction: the AI vehicle loads disabled and is not
  // disabled again, and the run goes on as recorded.
  ASSERT_NO_FATAL_FAILURE(ReloadSnapshot(after_disabling));
  log_.clear();
  ASSERT_NE(Jeep(), nullptr);
  EXPECT_TRUE(Jeep()->IsDisabled());
  EXPECT_TRUE(Jeep()->IsDead());
  ExpectResumedAsRecorded(kJeepDisabledFrame + 1, recorded);
  EXPECT_EQ(Logged("AI vehicle 1B194CB0 disabled"), 0u) << LogText();
  EXPECT_TRUE(Jeep()->IsDisabled());

  // Back to the front end: nothing of the rooms or the actions is left;
  // the next level builds its one room again.
  ReturnToShell();
  EXPECT_EQ(CAIRoomManager::Get().RoomCount(), 0);
  EXPECT_EQ(CAIActionManager::Get().UsedSlotCount(), 0);
  EnterGame("outpost");
  EXPECT_EQ(CAIRoomManager::Get().RoomCount(), 1);
  ReturnToShell();
  EXPECT_EQ(CAIRoomManager::Get().RoomCount(), 0);
  Quit();
}

}  // namespace
