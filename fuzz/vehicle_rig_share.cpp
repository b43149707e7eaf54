// Reads untrusted bytes as a vehicle's share of a snapshot: the first byte
// chooses the kind, the rest is the share. Kind 0: a rig's driving state
// (its command, anchor, rest time, the kit's run state and its controller)
// on a rig built over a chassis on flat ground; an accepted read writes back
// and reads again to the same run state, and the chassis steps a few frames
// without a fault. Kind 1: the vehicle's seats and turret behind its damage
// state, on a vehicle with three seat dummies; an accepted read writes back
// to the same bits and a refused one changes nothing. Everything is freed
// again afterwards, so leaks show.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "content/sample_vehicles.h"
#include "core/debug/log.h"
#include "core/serial/bit_buffer.h"
#include "core/text/crc_string.h"
#include "physics/physical_vehicle.h"
#include "physics/vehicle.h"
#include "platform/physics/kit.h"
#include "platform/physics/kit_flat_ground.h"
#include "platform/physics/kit_vehicle.h"
#include "render/scene_node.h"

namespace {

bool SameRunState(const kit::VehicleRunState& a, const kit::VehicleRunState& b) {
  if (a.gear != b.gear || std::memcmp(&a.rpm, &b.rpm, sizeof a.rpm) != 0) return false;
  for (int i = 0; i < kit::kVehicleWheels; ++i)
    if (std::memcmp(&a.spinAngle[i], &b.spinAngle[i], sizeof(float)) != 0 || a.inContact[i] != b.inContact[i])
      return false;
  return true;
}

void FuzzRigShare(const uint8_t* data, size_t size) {
  kit::FlatGroundScene scene(1000.0f, {0.0f, 0.8f, 0.0f}, 100.0f);
  kit::World* world = scene.world;
  kit::RigidBody* chassis = scene.chassis;
  {
    CPhysicalVehicle rig;
    std::string why;
    if (!rig.Build(SampleJeepPhysics(), chassis, &why)) std::abort();
    CBitBuffer share(const_cast<uint8_t*>(data), size, false);
    if (rig.Serialize(share, 5)) {
      const kit::VehicleRunState read = rig.Instance()->GetRunState();
      CBitBuffer again(4096);
      if (!rig.Serialize(again, 4)) std::abort();
      again.SetPosition(0);
      if (!rig.Serialize(again, 5)) std::abort();
      if (!SameRunState(read, rig.Instance()->GetRunState())) std::abort();
      for (int i = 0; i < 3; ++i) world->StepSubsteps(0.033f, 4);
      if (!std::isfinite(chassis->GetPosition().y)) std::abort();
    }
  }
  if (world->GetNumPhantoms() != 0) std::abort();
}

void FuzzTurretShare(const uint8_t* data, size_t size) {
  auto* vehicle = new CVehicle;
  for (const char* name : {"Dummy1", "Dummy2", "Dummy4"}) {
    auto* node = new VornObject(CrcString(0, name));
    node->AttachTo(vehicle);
    node->Release();
  }
  vehicle->turret_yaw = 0.5f;
  TakeVehicleLoadFault();
  CBitBuffer share(const_cast<uint8_t*>(data), size, false);
  const bool read = vehicle->ReadDamageState(share) && vehicle->ReadSeatState(share);
  if (read == TakeVehicleLoadFault()) std::abort();
  if (read) {
    CBitBuffer once(256);
    vehicle->WriteSeatState(once);
    CBitBuffer reading(once.Data(), 256, false);
    const uint32_t checksum = vehicle->GetChecksum();
    if (!vehicle->ReadSeatState(reading) || vehicle->GetChecksum() != checksum) std::abort();
  } else if (vehicle->turret_yaw != 0.5f) {
    std::abort();
  }
  vehicle->Release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 2048) return 0;
  SetLogLevel(LogLevel::Off);
  if ((data[0] & 1) == 0)
    FuzzRigShare(data + 1, size - 1);
  else
    FuzzTurretShare(data + 1, size - 1);
  return 0;
}
