// Costs of the vehicle rig: one kit step of a vehicle (steering, the four
// wheel rays, suspension, engine, friction and impulses) and the wheel rays
// alone, on a jeep resting on a plane.
#include <benchmark/benchmark.h>

#include <string>

#include "content/sample_vehicles.h"
#include "physics/physical_vehicle.h"
#include "physics/vehicle_wheel_collide.h"
#include "platform/physics/kit.h"

namespace {

struct JeepOnPlane {
  JeepOnPlane() {
    world = new kit::World(kit::WorldCinfo{});
    plane = new kit::PlaneShape({0.0f, 1.0f, 0.0f}, {{-500.0f, -10.0f, -500.0f}, {500.0f, 0.0f, 500.0f}});
    box = new kit::BoxShape({2.0f, 0.5f, 1.0f}, 0.05f);
    kit::RigidBodyCinfo info;
    info.shape = plane;
    info.motionType = kit::MotionType::Fixed;
    ground = new kit::RigidBody(info);
    world->AddEntity(ground);
    kit::RigidBodyCinfo chassis_info;
    chassis_info.shape = box;
    kit::ComputeShapeMassProperties(box, 1000.0f, chassis_info);
    chassis_info.position = {0.0f, 0.8f, 0.0f};
    chassis = new kit::RigidBody(chassis_info);
    world->AddEntity(chassis);
    std::string why;
    rig.Build(SampleJeepPhysics(), chassis, &why);
    for (int i = 0; i < 30; ++i) world->StepSubsteps(0.033f, 4);
    rig.ApplyDriveCommand(DriveCommand::Make(10, 20, false, false));
  }
  ~JeepOnPlane() {
    rig.Destroy();
    chassis->RemoveReference();
    ground->RemoveReference();
    world->RemoveReference();
    box->RemoveReference();
    plane->RemoveReference();
  }
  kit::World* world;
  kit::PlaneShape* plane;
  kit::BoxShape* box;
  kit::RigidBody* ground;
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

}  // namespace
