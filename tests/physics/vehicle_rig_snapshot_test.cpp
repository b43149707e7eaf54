// The outpost's jeep driven from the console, rolling and steering: the
// run's recording plays back with every frame's synchronisation value and
// rig state the same, and a snapshot taken while it rolls, read into a
// fresh level, goes on frame for frame as the run did (the chassis, the
// gear and engine, every wheel's spin and the wheel nodes).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <vector>

#include "app/game_status.h"
#include "app/level/sample_level_log_test.h"
#include "app/recording.h"
#include "app/saved_game_resume.h"
#include "characters/human.h"
#include "app/world_snapshot.h"
#include "core/debug/console.h"
#include "core/serial/bit_buffer.h"
#include "core/text/crc_string.h"
#include "core/time/game_random.h"
#include "foundation/class_table.h"
#include "physics/vehicle.h"
#include "platform/physics/kit_body.h"
#include "platform/physics/kit_vehicle.h"
#include "ui/state_sync_checksums.h"
#include "world/world_services.h"

namespace {

constexpr uint32_t kFrames = 150;
constexpr uint32_t kDriveFrame = 20;
constexpr uint32_t kTurnFrame = 90;
constexpr uint32_t kSnapshotFrame = 60;  // rolling, steered to the right

// Everything of the jeep's rig a frame shows, bit for bit.
struct RigTrace {
  uint32_t sync = 0;
  uint32_t physics = 0;
  float position[3] = {};
  int gear = 0;
  float rpm = 0.0f;
  float spin[4] = {};
  float length[4] = {};
  float wheel_node[16] = {};
  bool operator==(const RigTrace& o) const {
    return sync == o.sync && physics == o.physics && std::memcmp(position, o.position, sizeof position) == 0 &&
           gear == o.gear && std::memcmp(&rpm, &o.rpm, sizeof rpm) == 0 && std::memcmp(spin, o.spin, sizeof spin) == 0 &&
           std::memcmp(length, o.length, sizeof length) == 0 &&
           std::memcmp(wheel_node, o.wheel_node, sizeof wheel_node) == 0;
  }
};

void PrintTo(const RigTrace& t, std::ostream* os) {
  *os << "{sync " << t.sync << ", physics " << t.physics << ", at (" << t.position[0] << ", " << t.position[1] << ", "
      << t.position[2] << "), gear " << t.gear << ", " << t.rpm << " rpm, spin " << t.spin[0] << "}";
}

class VehicleRigSnapshotTest : public SeedKeepingTest<SampleLevelLogTest> {
 protected:
  static CVehicle* Jeep() {
    return dynamic_cast<CVehicle*>(CWorldRegistry::Get().FindVehicle(CrcStringConst("jeep")));
  }
  // The console's drives, given at the same frame of every run.
  static void Act(uint32_t frame) {
    if (frame == kDriveFrame) {
      ASSERT_TRUE(ExecuteConsoleCommand("Vehicle.Drive jeep 40 100 full"));
    }
    if (frame == kTurnFrame) {
      ASSERT_TRUE(ExecuteConsoleCommand("Vehicle.Drive jeep -60 50"));
    }
  }
  static RigTrace Trace() {
    RigTrace t;
    t.sync = ComputeRecordingSyncValue();
    t.physics = ComputeStateSyncValues().physics;
    CVehicle* jeep = Jeep();
    if (jeep == nullptr || !jeep->HasRig()) return t;
    const kit::Vec3 p = jeep->Rig().Chassis()->GetPosition();
    t.position[0] = p.x;
    t.position[1] = p.y;
    t.position[2] = p.z;
    const kit::VehicleInstance& rig = *jeep->Rig().Instance();
    t.gear = rig.CurrentGear();
    t.rpm = rig.EngineRpm();
    for (int i = 0; i < 4; ++i) {
      t.spin[i] = rig.Wheel(i).spinAngle;
      t.length[i] = rig.Wheel(i).currentLength;
    }
    if (VornObject* wheel = jeep->WheelNode(0, 0)) std::memcpy(t.wheel_node, wheel->Local().m, sizeof t.wheel_node);
    return t;
  }
};

TEST_F(VehicleRigSnapshotTest, AConsoleDriveReplaysAndASnapshotWhileRollingGoesOnFrameForFrame) {
  StartUp();
  CGameRandom::Get().SetSeed(0x5EED0130u);
  EnterGame("outpost");
  ASSERT_TRUE(CGameStatus::Get().HasRecord());
  ASSERT_NE(Jeep(), nullptr);
  ASSERT_TRUE(Jeep()->HasRig());
  std::vector<RigTrace> recorded;
  std::vector<uint8_t> storage(1 << 18);
  CBitBuffer snapshot(storage.data(), storage.size(), false);
  for (uint32_t frame = 1; frame < kFrames; ++frame) {
    Act(frame);
    Frame();
    recorded.push_back(Trace());
    if (frame == kSnapshotFrame) {
      ASSERT_GT(Jeep()->Speed(), 2.0f) << "the jeep rolls when it is saved";
      ASSERT_GT(Jeep()->Rig().Instance()->MainSteeringAngle(), 0.0f);
      ASSERT_TRUE(SaveWorldSnapshot(snapshot, CClassTable::Get()));
    }
  }
  // The run drove: the jeep went west along its nose, turned right and then
  // left, its wheels spinning.
  const RigTrace& first = recorded[kDriveFrame - 2];
  const RigTrace& last = recorded.back();
  EXPECT_GT(first.position[0] - last.position[0], 5.0f);
  EXPECT_NE(std::memcmp(first.spin, last.spin, sizeof first.spin), 0);
  EXPECT_LT(Jeep()->Rig().Instance()->MainSteeringAngle(), 0.0f);
  ASSERT_TRUE(CGameStatus::Get().SaveRecordingAs(u"jeep_drive_run", false));
  ReturnToShell();
  CGameRandom::Get().SetSeed(0xBAD5EEDu);

  // The recording played back on a fresh level, the console giving its
  // drives at the same frames.
  uint32_t replay_frame = 1;
  const std::vector<RigTrace> replayed = ReplayTraces("Default.jeep_drive_run.replay", recorded.size(), [&] {
    const RigTrace trace = Trace();
    Act(++replay_frame);
    return trace;
  });
  ASSERT_EQ(replayed.size(), recorded.size());
  for (size_t i = 0; i < recorded.size(); ++i) ASSERT_EQ(replayed[i], recorded[i]) << "replayed frame " << i + 1;
  ReturnToShell();

  // From the snapshot taken while it rolled, a fresh level goes on as the
  // recorded run did, the later turn included.
  EnterGame("outpost");
  ASSERT_TRUE(snapshot.SetPosition(0));
  ASSERT_TRUE(LoadWorldSnapshot(snapshot, CClassTable::Get())) << LogText();
  EXPECT_EQ(Jeep()->Rig().Instance()->GetRunState().gear, recorded[kSnapshotFrame - 1].gear);
  for (uint32_t frame = kSnapshotFrame + 1; frame < kFrames; ++frame) {
    Act(frame);
    Frame();
    ASSERT_EQ(Trace(), recorded[frame - 1]) << "frame " << frame << " after the snapshot";
  }
  ReturnToShell();
  Quit();
}

// The range saved as the player saves it with a soldier aboard the rolling
// truck, started again from that saved game: the run goes on in step with
// the run that was never saved, every compared value and the truck's and
// its rider's places alike frame for frame.
class VehicleRiderSavedGameTest : public SavedGameResumeTest<SampleLevelLogTest> {
 protected:
  static CVehicle* Truck() {
    return dynamic_cast<CVehicle*>(CWorldRegistry::Get().FindVehicle(CrcStringConst("truck")));
  }
  static CHuman* Dan() {
    for (CHuman* character : CWorldRegistry::Get().characters)
      if (character->NameHash() == CrcStringConst("soldier_a")) return character;
    return nullptr;
  }
  // The truck's chassis and its rider, bit for bit.
  static std::vector<float> Places() {
    const kit::Vec3 p = Truck()->Rig().Chassis()->GetPosition();
    const CHuman* dan = Dan();
    return {p.x, p.y, p.z, dan->world.m[12], dan->world.m[13], dan->world.m[14]};
  }
};

TEST_F(VehicleRiderSavedGameTest, ASavedGameWithASoldierAboardTheRollingTruckGoesOnInStep) {
  StartUp();
  EnterGame("range");
  ASSERT_NE(Truck(), nullptr);
  ASSERT_TRUE(Truck()->HasRig());
  for (int i = 0; i < 20; ++i) Frame(33);
  Console("Vehicle.Board truck soldier_a");
  ASSERT_TRUE(Truck()->HasPassenger(Dan())) << LogText();
  Console("Vehicle.Drive truck 20 100 full");
  for (int i = 0; i < 30; ++i) Frame(33);
  ASSERT_GT(Truck()->Speed(), 2.0f);
  ASSERT_NO_FATAL_FAILURE(SaveTheRunningGame());
  std::vector<std::vector<float>> uninterrupted;
  std::vector<Values> values;
  for (int frame = 0; frame < 60; ++frame) {
    Frame(33);
    values.push_back(Now());
    uninterrupted.push_back(Places());
  }
  ASSERT_NO_FATAL_FAILURE(StartFromTheSavedGame("range"));
  // He is aboard again and rides.
  ASSERT_NE(Truck(), nullptr);
  EXPECT_TRUE(Truck()->HasPassenger(Dan()));
  EXPECT_TRUE(Dan()->IsAttachedToVehicle());
  std::vector<Values> resumed{Now()};
  std::vector<std::vector<float>> places{Places()};
  for (int frame = 1; frame < 60; ++frame) {
    Frame(33);
    resumed.push_back(Now());
    places.push_back(Places());
  }
  ExpectSameRun(resumed, values);
  for (size_t i = 0; i < places.size(); ++i) ASSERT_EQ(places[i], uninterrupted[i]) << "frame " << i + 1;
  EXPECT_GT(places.back()[2] - places.front()[2], 2.0f) << "the truck rolled on with him";
  // Turning, he keeps his place on it: as far from the chassis's centre.
  auto apart = [](const std::vector<float>& p) {
    return std::sqrt((p[3] - p[0]) * (p[3] - p[0]) + (p[5] - p[2]) * (p[5] - p[2]));
  };
  EXPECT_NEAR(apart(places.back()), apart(places.front()), 0.05f);
  ReturnToShell();
  Quit();
}

}  // namespace
