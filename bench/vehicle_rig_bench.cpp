// Costs of the vehicle rig: one kit step of a vehicle (steering, the four
// wheel rays, suspension, engine, friction and impulses) and the wheel rays
// alone, on a jeep resting on a plane; and a frame of sixteen vehicles, each
// rig running its driving controller along a road of its own, then the
// world's step.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "content/sample_vehicles.h"
#include "physics/physical_vehicle.h"
#include "physics/vehicle_drive_tuning.h"
#include "physics/vehicle_wheel_collide.h"
#include "platform/physics/kit.h"

namespace {

// A world of its own over a fixed plane, with the chassis box the rigs
// stand on; `half` the plane's half extent.
struct PlaneWorld {
  explicit PlaneWorld(float half) {
    world = new kit::World(kit::WorldCinfo{});
    plane = new kit::PlaneShape({0.0f, 1.0f, 0.0f}, {{-half, -10.0f, -half}, {half, 0.0f, half}});
    box = new kit::BoxShape({2.0f, 0.5f, 1.0f}, 0.05f);
    kit::RigidBodyCinfo info;
    info.shape = plane;
    info.motionType = kit::MotionType::Fixed;
    ground = new kit::RigidBody(info);
    world->AddEntity(ground);
  }
  ~PlaneWorld() {
    ground->RemoveReference();
    world->RemoveReference();
    box->RemoveReference();
    plane->RemoveReference();
  }
  PlaneWorld(const PlaneWorld&) = delete;
  PlaneWorld& operator=(const PlaneWorld&) = delete;
  // A 1000 kg chassis at `at`, in the world (one reference, the caller's).
  kit::RigidBody* AddChassis(kit::Vec3 at) {
    kit::RigidBodyCinfo info;
    info.shape = box;
    kit::ComputeShapeMassProperties(box, 1000.0f, info);
    info.position = at;
    auto* chassis = new kit::RigidBody(info);
    world->AddEntity(chassis);
    return chassis;
  }
  kit::World* world;
  kit::PlaneShape* plane;
  kit::BoxShape* box;
  kit::RigidBody* ground;
};

struct JeepOnPlane {
  JeepOnPlane() : plane(500.0f), world(plane.world), chassis(plane.AddChassis({0.0f, 0.8f, 0.0f})) {
    std::string why;
    rig.Build(SampleJeepPhysics(), chassis, &why);
    for (int i = 0; i < 30; ++i) world->StepSubsteps(0.033f, 4);
    rig.ApplyDriveCommand(DriveCommand::Make(10, 20, false, false));
  }
  ~JeepOnPlane() {
    rig.Destroy();
    chassis->RemoveReference();
  }
  PlaneWorld plane;
  kit::World* world;
  kit::RigidBody* chassis;
  CPhysicalVehicle rig;
};

void BM_VehicleKitStep(benchmark::State& state) {
  JeepOnPlane scene;
  const kit::StepInfo info{0.00825f, 1.0f / 0.00825f, 0};
  for (auto _ : state) {
    scene.rig.Instance()->ApplyAction(info);
    benchmark::DoNotOptimize(scene.rig.Instance()->Wheel(0).currentLength);
  }
  state.SetLabel("items: vehicle steps");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_VehicleKitStep);

void BM_CollideFourWheels(benchmark::State& state) {
  JeepOnPlane scene;
  kit::VehicleWheelContact contacts[kit::kVehicleWheels];
  for (auto _ : state) {
    scene.rig.WheelCollide()->CollideWheels(0.00825f, *scene.rig.Instance(), contacts);
    benchmark::DoNotOptimize(contacts[3].currentLength);
  }
  state.SetItemsProcessed(state.iterations() * kit::kVehicleWheels);
  state.SetLabel("items: wheel rays");
}
BENCHMARK(BM_CollideFourWheels);

// Sixteen chassis in one world, four rows of four, 12 m apart, each rig
// sent along a road of three points ahead of it.
struct SixteenVehicles {
  static constexpr int kCount = 16;
  SixteenVehicles() : plane(2000.0f), world(plane.world) {
    g_driveTuning = DriveTuning{};
    std::string why;
    for (int i = 0; i < kCount; ++i) {
      chassis[i] =
          plane.AddChassis({12.0f * static_cast<float>(i % 4), 0.8f, 12.0f * static_cast<float>(i / 4)});
      rigs[i] = std::make_unique<CPhysicalVehicle>();
      rigs[i]->Build(SampleJeepPhysics(), chassis[i], &why);
    }
    for (int i = 0; i < 30; ++i) world->StepSubsteps(0.033f, 4);
    for (int i = 0; i < kCount; ++i) {
      const kit::Vec3 at = chassis[i]->GetPosition();
      const std::vector<kit::Vec3> road = {
          {at.x + 20.0f, 0.0f, at.z}, {at.x + 60.0f, 0.0f, at.z + 5.0f}, {at.x + 400.0f, 0.0f, at.z + 5.0f}};
      rigs[i]->DriveAlongPath(road.back(), road);
    }
  }
  ~SixteenVehicles() {
    for (int i = 0; i < kCount; ++i) {
      rigs[i]->Destroy();
      chassis[i]->RemoveReference();
    }
  }
  PlaneWorld plane;
  kit::World* world;
  kit::RigidBody* chassis[kCount] = {};
  std::unique_ptr<CPhysicalVehicle> rigs[kCount];
};

void BM_SixteenVehiclesRigAndControllerFrame(benchmark::State& state) {
  SixteenVehicles scene;
  int driving = 0;
  for (auto _ : state) {
    for (auto& rig : scene.rigs) rig->Update(0.033f);
    scene.world->StepSubsteps(0.033f, 4);
    benchmark::DoNotOptimize(scene.chassis[0]->GetPosition().x);
  }
  for (auto& rig : scene.rigs) driving += rig->Controller() != nullptr ? 1 : 0;
  state.counters["driving_at_end"] = static_cast<double>(driving);
  state.SetLabel("items: vehicle frames (rig, controller and their share of the world step)");
  state.SetItemsProcessed(state.iterations() * SixteenVehicles::kCount);
}
BENCHMARK(BM_SixteenVehiclesRigAndControllerFrame);

}  // namespace
