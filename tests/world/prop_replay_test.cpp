// Props and gates stay in step with a recording: a run of the sample level
// with the yard gate opening, the shed's door swinging and "prop_crate"
// burning replays with every synchronisation value and every frame's prop
// state matching, and a snapshot taken mid-swing carries on in a fresh
// level frame for frame as the recorded run did.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/game_status.h"
#include "app/level/sample_level_driver.h"
#include "app/recording.h"
#include "app/world_snapshot.h"
#include "characters/animation/anim_store.h"
#include "core/debug/console.h"
#include "core/serial/bit_buffer.h"
#include "core/text/crc_string.h"
#include "core/time/game_random.h"
#include "foundation/class_table.h"
#include "foundation/profile/save_store.h"
#include "world/anim_prop.h"
#include "world/prop.h"
#include "world/world_services.h"

namespace {

constexpr uint32_t kPropReplayFrames = 90;
constexpr uint32_t kActFrame = 5;
constexpr uint32_t kSnapshotFrame = 15;  // the door is mid-swing (0.75 s from frame 5)

// What the props show in a frame, exactly.
struct PropState {
  Matrix44 door{};
  int32_t gate_state = -1;
  float gate_time = 0.0f;
  float fan_time = 0.0f;
  int32_t crate_hit_points = 0;
  bool crate_burning = false;
  int32_t swings = 0;
  bool operator==(const PropState& o) const {
    return std::memcmp(door.m, o.door.m, sizeof door.m) == 0 && gate_state == o.gate_state &&
           gate_time == o.gate_time && fan_time == o.fan_time && crate_hit_points == o.crate_hit_points &&
           crate_burning == o.crate_burning && swings == o.swings;
  }
};

void PrintTo(const PropState& s, std::ostream* os) {
  *os << "{gate " << s.gate_state << " at " << s.gate_time << ", fan " << s.fan_time << ", door " << s.door.m[0]
      << ", crate " << s.crate_hit_points << (s.crate_burning ? " burning" : "") << ", swings " << s.swings << "}";
}

class PropReplayTest : public SeedKeepingTest<SampleLevelDriverTest> {
 protected:
  // The same commands at the same frame of every run.
  static void Act(uint32_t frame) {
    if (frame != kActFrame) return;
    ASSERT_TRUE(ExecuteConsoleCommand("Gate.Open yard_gate"));
    ASSERT_TRUE(ExecuteConsoleCommand("Prop.Swing shed shed_door 1.5 2"));
    ASSERT_TRUE(ExecuteConsoleCommand("Object.Damage prop_crate 100"));
  }
  static PropState State() {
    PropState s;
    CWorldRegistry& registry = CWorldRegistry::Get();
    if (CProp* shed = registry.FindObject(CrcStringConst("shed"))) {
      if (VornObject* door = shed->FindInSubtree(CrcStringConst("shed_door"))) s.door = door->Local();
      s.swings = shed->Swings().Count();
    }
    if (auto* gate = dynamic_cast<CAnimGate*>(registry.FindAnimProp(CrcStringConst("yard_gate")))) {
      s.gate_state = gate->GetState();
      s.gate_time = gate->Time();
    }
    if (auto* fan = dynamic_cast<CAnimProp*>(registry.FindAnimProp(CrcStringConst("fan")))) s.fan_time = fan->Time();
    if (CProp* crate = registry.FindObject(CrcStringConst("prop_crate"))) {
      s.crate_hit_points = crate->HitPoints();
      s.crate_burning = crate->Effect() != nullptr;
    }
    return s;
  }
};

TEST_F(PropReplayTest, AGateOpeningADoorSwingingAndABurningCrateReplayFrameForFrame) {
  StartUp();
  CGameRandom::Get().SetSeed(0x5EED0070u);
  EnterGame("outpost");
  ASSERT_TRUE(CGameStatus::Get().HasRecord());
  std::vector<uint32_t> recorded;
  std::vector<PropState> recorded_props;
  std::vector<uint8_t> storage(1 << 18);
  CBitBuffer snapshot(storage.data(), storage.size(), false);
  for (uint32_t frame = 1; frame < kPropReplayFrames; ++frame) {
    Act(frame);
    Frame();
    recorded.push_back(ComputeRecordingSyncValue());
    recorded_props.push_back(State());
    if (frame == kSnapshotFrame) {
      ASSERT_GT(State().swings, 0);
      ASSERT_EQ(State().gate_state, CAnimGate::kOpening);
      ASSERT_TRUE(SaveWorldSnapshot(snapshot, CClassTable::Get()));
    }
  }
  // The run did what it was asked: the gate is open, the door has swung,
  // the crate burns.
  EXPECT_EQ(recorded_props.back().gate_state, CAnimGate::kOpen);
  EXPECT_TRUE(recorded_props.back().crate_burning);
  EXPECT_EQ(recorded_props.back().crate_hit_points, 0);
  EXPECT_NE(std::memcmp(recorded_props.back().door.m, recorded_props.front().door.m, sizeof(Matrix44)), 0);
  ASSERT_TRUE(CGameStatus::Get().SaveRecordingAs(u"prop_run", false));
  ReturnToShell();
  CGameRandom::Get().SetSeed(0xBAD5EEDu);

  EnterGame("Default.prop_run.replay");
  std::vector<uint32_t> replayed;
  std::vector<PropState> replayed_props;
  for (uint32_t frame = 1; frame < kPropReplayFrames; ++frame) {
    Act(frame);
    Frame();
    ASSERT_TRUE(CGameStatus::Get().HasPlayback()) << "the replay took over at frame " << frame;
    replayed.push_back(ComputeRecordingSyncValue());
    replayed_props.push_back(State());
  }
  EXPECT_EQ(replayed, recorded);
  EXPECT_EQ(replayed_props, recorded_props);
  ReturnToShell();

  // From the snapshot taken mid-swing, a fresh level goes on as the
  // recorded run did.
  EnterGame("outpost");
  ASSERT_TRUE(snapshot.SetPosition(0));
  ASSERT_TRUE(LoadWorldSnapshot(snapshot, CClassTable::Get()));
  // The fan's clock is not part of an animated prop's saved state.
  auto restored = [] {
    PropState s = State();
    s.fan_time = 0.0f;
    return s;
  };
  auto as_recorded = [&](uint32_t frame) {
    PropState s = recorded_props[frame - 1];
    s.fan_time = 0.0f;
    return s;
  };
  EXPECT_EQ(restored(), as_recorded(kSnapshotFrame));
  for (uint32_t frame = kSnapshotFrame + 1; frame < kPropReplayFrames; ++frame) {
    Frame();
    EXPECT_EQ(restored(), as_recorded(frame)) << "frame " << frame;
    if (HasFailure()) break;
  }
  ReturnToShell();
  Quit();
}

}  // namespace
