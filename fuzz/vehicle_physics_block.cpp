// Reads untrusted bytes as a vehicle record's physics block: a short block
// is refused; a read block writes back to bytes that read the same again; a
// block the checks pass builds a rig that steps without a fault, and one
// they refuse builds nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "physics/physical_vehicle.h"
#include "physics/vehicle_description.h"
#include "platform/physics/kit.h"
#include "platform/physics/kit_flat_ground.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1024) return 0;
  VehiclePhysicsDescription d;
  std::string why;
  const bool read = ReadVehiclePhysicsBlock(data, size, &d, &why);
  if (read != (size >= kVehiclePhysicsBlockBytes)) std::abort();
  if (!read) return 0;
  uint8_t once[kVehiclePhysicsBlockBytes], twice[kVehiclePhysicsBlockBytes];
  WriteVehiclePhysicsBlock(d, once);
  VehiclePhysicsDescription again;
  if (!ReadVehiclePhysicsBlock(once, sizeof once, &again, &why)) std::abort();
  WriteVehiclePhysicsBlock(again, twice);
  if (std::memcmp(once, twice, sizeof once) != 0) std::abort();

  kit::FlatGroundScene scene(1000.0f, {0.0f, 1.0f, 0.0f}, 100.0f);
  kit::World* world = scene.world;
  kit::RigidBody* chassis = scene.chassis;
  {
    CPhysicalVehicle rig;
    const bool built = rig.Build(d, chassis, &why);
    if (built != CheckVehiclePhysicsDescription(d, nullptr)) std::abort();
    if (built) {
      rig.ApplyDriveCommand(DriveCommand::Make(data[0] & 0x3F, 31, true, false));
      for (int i = 0; i < 3; ++i) world->StepSubsteps(0.033f, 4);
    } else if (world->GetNumPhantoms() != 0) {
      std::abort();
    }
  }
  if (world->GetNumPhantoms() != 0) std::abort();
  return 0;
}
