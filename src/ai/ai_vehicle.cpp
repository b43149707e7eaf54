#include "ai/ai_vehicle.h"

#include <new>

#include "core/memory/mem_alloc.h"
#include "physics/vehicle.h"

// The AI vehicle is made with its vehicle at the level start, as a level
// object: it is not one of the classes that play creates, and a snapshot
// finds it again in the freshly loaded level.
CAIVehicle* CAIVehicle::CreateNamed(uint32_t name_hash) {
  void* block = MemAlloc(sizeof(CAIVehicle));
  if (block == nullptr) return nullptr;
  auto* vehicle = new (block) CAIVehicle();
  vehicle->name_hash = name_hash;
  return vehicle;
}

void CAIVehicle::InitVehicleFields() { armed_setting = 0.0f; }

CVehicle* CAIVehicle::GetVehicle() const {
  CGameObject* unit = GetUnit();
  return unit != nullptr && unit->IsType(kTypeCVehicle) ? static_cast<CVehicle*>(unit) : nullptr;
}

Vector3 CAIVehicle::GetPosition() const {
  const CVehicle* vehicle = GetVehicle();
  if (vehicle == nullptr) return CAIActor::GetPosition();
  const Vector3 at = vehicle->WorldPosition();
  return Vector3{at.x, at.y + 2.0f, at.z};
}

Vector3 CAIVehicle::GetEyePosition() const {
  const CVehicle* vehicle = GetVehicle();
  if (vehicle == nullptr || !vehicle->HasTurretNode()) return CAIActor::GetEyePosition();
  return GetPosition();
}
