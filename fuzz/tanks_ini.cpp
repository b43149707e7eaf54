// "tanks.ini" with arbitrary bytes, read whole as a level start reads it:
// the driving controller's "[Tanks]" keys and the vehicles' weapon tuning.
// Every value comes out a finite number, and a rig sent along a road on
// flat ground with that tuning steps its controller for a few frames, its
// chassis staying where numbers are. Everything is freed again afterwards, so leaks show.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "content/sample_vehicles.h"
#include "core/debug/log.h"
#include "fuzz_support.h"
#include "physics/physical_vehicle.h"
#include "physics/physics_manager.h"
#include "physics/vehicle_drive_tuning.h"
#include "physics/vehicle_weapon_reload.h"
#include "platform/physics/kit.h"
#include "platform/physics/kit_flat_ground.h"

namespace {

bool TuningIsFinite() {
  for (const DriveTuningKey& key : kDriveTuningKeys)
    if (!std::isfinite(g_driveTuning.*key.value)) return false;
  return std::isfinite(g_driveTuning.no_backup_angle) &&
         std::isfinite(g_vehicleWeaponTuning.cannon_shot_time) &&
         std::isfinite(g_vehicleWeaponTuning.smoke_shot_time) &&
         std::isfinite(g_vehicleWeaponTuning.aim_delta);
}

void DriveARoad() {
  kit::FlatGroundScene scene(1000.0f, {0.0f, 0.8f, 0.0f}, 200.0f);
  {
    CPhysicalVehicle rig;
    std::string why;
    if (!rig.Build(SampleJeepPhysics(), scene.chassis, &why)) std::abort();
    const std::vector<kit::Vec3> road = {{10.0f, 0.0f, 0.0f}, {20.0f, 0.0f, 8.0f}, {-5.0f, 0.0f, 15.0f}};
    rig.DriveAlongPath(road.back(), road);
    for (int frame = 0; frame < 20; ++frame) {
      rig.Update(0.033f);
      scene.world->StepSubsteps(0.033f, 4);
      const kit::Vec3 p = scene.chassis->GetPosition();
      if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) std::abort();
    }
  }
  if (scene.world->GetNumPhantoms() != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  SetLogLevel(LogLevel::Off);
  {
    const MountedFuzzFile file("tanks.ini", data, size);
    ReadTanksIni();
    LoadVehicleWeaponTuning();
  }
  if (!TuningIsFinite()) __builtin_trap();
  DriveARoad();
  g_driveTuning = DriveTuning{};
  g_vehicleWeaponTuning = VehicleWeaponTuning{};
  return 0;
}
