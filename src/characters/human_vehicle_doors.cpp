// The doors of the vehicle a character gets into or out of: named nodes of
// the vehicle prop that the prop swings about its up axis.
#include "characters/human.h"
#include "core/debug/log.h"
#include "world/prop.h"
#include "world/world_services.h"

bool CHuman::OpenVehicleDoorByHash(uint32_t doorHash, float angle, float speed) {
  if (vehicle_name_hash_ == 0 || doorHash == 0) return false;
  CProp* vehicle = CWorldRegistry::Get().FindObject(vehicle_name_hash_);
  if (vehicle == nullptr) return false;
  const bool started = vehicle->OpenDoor(speed, angle, doorHash, Vector3{0.0f, 1.0f, 0.0f});
  if (started)
    LOG_DEBUG("anim", "character 0x%08X opens door 0x%08X of 0x%08X by %.3f rad", NameHash(), doorHash,
              vehicle_name_hash_, static_cast<double>(angle));
  return started;
}
