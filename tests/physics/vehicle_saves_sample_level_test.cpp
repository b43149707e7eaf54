// World snapshots taken while the vehicles and the water are busy, each read
// back into a fresh load of the level: the range's armoured vehicle saved
// while it drives its road with its turret turning, the range's truck saved
// while its recorded run plays. The resumed run gives the uninterrupted
// run's synchronisation values and AI checksums frame for frame, and the
// vehicle (its chassis and its turret's turn) goes on through the same
// places bit for bit; the outpost's lake crate saved while it rises through
// its lake floats on through the same places at the same speeds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "ai/actions/vehicle_medic_sample_fixture.h"
#include "physics/physical_vehicle.h"
#include "physics/physics_body.h"
#include "physics/physics_manager.h"
#include "physics/vehicle.h"
#include "physics/vehicle_stream_player.h"
#include "platform/physics/kit_queries.h"
#include "world/game_object.h"

namespace {

constexpr int kTracedFrames = 60;

struct Place {
  float x = 0.0f, y = 0.0f, z = 0.0f, turn = 0.0f;
  bool operator==(const Place& o) const { return std::memcmp(this, &o, sizeof *this) == 0; }
};

class VehicleSavesSampleLevelTest : public VehicleMedicSampleTest {
 protected:
  static CVehicle* Vehicle(const char* name) {
    return dynamic_cast<CVehicle*>(CWorldRegistry::Get().FindVehicle(CrcString(0, name)));
  }
  static Place VehiclePlace(const char* name) {
    const CVehicle* vehicle = Vehicle(name);
    if (vehicle == nullptr) return {};
    const Vector3 at = vehicle->ChassisPosition();
    return {at.x, at.y, at.z, vehicle->turret_yaw};
  }
  // The frames' sync values and the place of what is watched.
  // The body in the level's water owned by the named object: its place
  // and, as its turn, its rising speed; nothing when it is not in the water.
  static Place InTheWater(const char* name) {
    const kit::AabbPhantom* volume = CPhysicsManager::Get().WaterVolume();
    if (volume == nullptr) return {};
    for (int i = 0; i < volume->GetOverlapCount(); ++i) {
      const kit::RigidBody* body = volume->GetOverlap(i);
      if (!CPhysicsBody::IsPhysicsBody(body)) continue;
      const CGameObject* owner = static_cast<const CPhysicsBody*>(body)->GetOwner();
      if (owner == nullptr || owner->NameHash() != CrcString(0, name)) continue;
      const kit::Vec3 p = body->GetPosition();
      return {p.x, p.y, p.z, body->GetLinearVelocity().y};
    }
    return {};
  }
  template <typename Watch>
  void RunWatched(int frames, Watch watch, std::vector<SyncTrace>* traces, std::vector<Place>* places) {
    for (int frame = 0; frame < frames; ++frame) {
      Frame(33);
      traces->push_back({ComputeRecordingSyncValue(), CAIManager::Get().ComputeChecksum()});
      places->push_back(watch());
    }
  }
  template <typename Watch>
  void ExpectTheSameRunAfterTheLoad(Snapshot& snapshot, const char* level, Watch watch) {
    std::vector<SyncTrace> uninterrupted;
    std::vector<Place> went;
    RunWatched(kTracedFrames, watch, &uninterrupted, &went);
    ASSERT_NO_FATAL_FAILURE(ReloadSnapshot(snapshot, level));
    std::vector<SyncTrace> resumed;
    std::vector<Place> goes;
    RunWatched(kTracedFrames, watch, &resumed, &goes);
    ExpectSameTraces(resumed, uninterrupted);
    for (size_t i = 0; i < went.size(); ++i)
      EXPECT_TRUE(goes[i] == went[i])
          << "frame " << i + 1 << ": (" << goes[i].x << ", " << goes[i].y << ", " << goes[i].z << ", "
          << goes[i].turn << ") against (" << went[i].x << ", " << went[i].y << ", " << went[i].z << ", "
          << went[i].turn << ")";
    // What was watched did move in those frames.
    EXPECT_FALSE(went.front() == went.back());
  }
};

TEST_F(VehicleSavesSampleLevelTest, TheApcSavedOnItsRoadWithItsTurretTurningGoesOnAsItWent) {
  StartUp();
  EnterGame("range");
  Frame(33);
  ASSERT_NE(Console("Vehicle.Path apc range_road").find("drives to"), std::string::npos);
  for (int frame = 0; frame < 40; ++frame) Frame(33);
  ASSERT_NE(Console("Vehicle.Aim apc -12 0 30").find("aims at"), std::string::npos);
  for (int frame = 0; frame < 5; ++frame) Frame(33);
  CVehicle* apc = Vehicle("apc");
  ASSERT_NE(apc, nullptr);
  ASSERT_TRUE(apc->IsDriving()) << LogText();
  ASSERT_TRUE(apc->IsTurretTurning()) << LogText();
  Snapshot driving;
  ASSERT_NO_FATAL_FAILURE(TakeSnapshot(driving));
  ExpectTheSameRunAfterTheLoad(driving, "range", [] { return VehiclePlace("apc"); });
  ReturnToShell();
  Quit();
}

TEST_F(VehicleSavesSampleLevelTest, TheTruckSavedWhileItsRecordedRunPlaysGoesOnAsItWent) {
  StartUp();
  EnterGame("range");
  Frame(33);
  const std::string played = Console("Vehicle.Play truck range_truck_run");
  ASSERT_EQ(played.find("refused"), std::string::npos) << played;
  for (int frame = 0; frame < 30; ++frame) Frame(33);
  CVehicle* truck = Vehicle("truck");
  ASSERT_NE(truck, nullptr);
  auto* player = dynamic_cast<CVehicleStreamPlayer*>(truck->Rig().Controller());
  ASSERT_NE(player, nullptr) << LogText();
  ASSERT_GT(player->LastSample().position.z, -15.0f) << "under way";
  Snapshot playing;
  ASSERT_NO_FATAL_FAILURE(TakeSnapshot(playing));
  ExpectTheSameRunAfterTheLoad(playing, "range", [] { return VehiclePlace("truck"); });
  ReturnToShell();
  Quit();
}

TEST_F(VehicleSavesSampleLevelTest, TheLakeCrateSavedWhileItRisesFloatsOnAsItWent) {
  StartUp();
  EnterGame("outpost");
  for (int frame = 0; frame < 20; ++frame) Frame(33);
  ASSERT_TRUE(CPhysicsManager::Get().HasWater());
  const Place rising = InTheWater("lake_crate");
  ASSERT_NEAR(rising.z, 115.0f, 0.5f) << "the crate is in the lake\n" << LogText();
  ASSERT_GT(std::abs(rising.turn), 0.05f) << "under way through the water";
  Snapshot floating;
  ASSERT_NO_FATAL_FAILURE(TakeSnapshot(floating));
  ExpectTheSameRunAfterTheLoad(floating, "outpost", [] { return InTheWater("lake_crate"); });
  ReturnToShell();
  Quit();
}

}  // namespace
