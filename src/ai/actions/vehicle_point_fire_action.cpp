#include <cstring>

#include "ai/actions/unit_actions.h"
#include "ai/ai_stream.h"
#include "ai/ai_vehicle.h"
#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "physics/vehicle.h"

namespace {

CVehicle* VehicleOf(const CAIAction& action) {
  const auto* actor = dynamic_cast<const CAIVehicle*>(action.GetOwnerVehicle());
  return actor != nullptr ? actor->GetVehicle() : nullptr;
}

void AimAt(CVehicle* vehicle, const Vector3& point) {
  const Vector3 from = vehicle->WorldPosition();
  const Vector3 direction{point.x - from.x, point.y - from.y, point.z - from.z};
  if (direction.x != 0.0f || direction.y != 0.0f || direction.z != 0.0f) vehicle->AimTurret(direction);
}

}  // namespace

Vector3 CAIVehiclePointFireAction::CurrentAimPoint() const {
  const CAIVehiclePointFireActionRequest& request = GetRequest();
  if (!request.flag1) return request.aim_point;
  CAIActor* actor = GetOwnerVehicle();
  CAIThreatEntry* entry = actor != nullptr ? actor->threat_list.GetPrimaryTarget() : nullptr;
  return entry != nullptr ? entry->position : request.aim_point;
}

bool CAIVehiclePointFireAction::Start() {
  if (!CAIAction::Start()) return false;
  CVehicle* vehicle = VehicleOf(*this);
  if (vehicle != nullptr && GetRequest().flag2) AimAt(vehicle, CurrentAimPoint());
  return true;
}

bool CAIVehiclePointFireAction::Update(float dt) {
  if (!CAIAction::Update(dt)) return false;
  CVehicle* vehicle = VehicleOf(*this);
  const CAIVehiclePointFireActionRequest& request = GetRequest();
  if (vehicle == nullptr || vehicle->destruction_state != 0) {
    Finish(kFinishInterrupted);
    return true;
  }
  const Vector3 aim = CurrentAimPoint();
  AimAt(vehicle, aim);
  next_shot -= dt;
  if (next_shot > 0.0f || !vehicle->IsTurretOnTarget()) return true;
  const int slot = static_cast<int>(request.value1 & 0xFFu);
  if (!vehicle->FireAt(slot, aim, nullptr)) {
    // No weapon in the slot: nothing to fire with.
    if (vehicle->TurretWeapon(slot) == nullptr) Finish(kFinishNormal);
    next_shot = request.floats[1];
    return true;
  }
  ++shots_fired;
  next_shot = request.floats[1];
  if (request.value2 != 0 && shots_fired >= request.value2) Finish(kFinishNormal);
  return true;
}

bool CAIVehiclePointFireAction::SerializeOwn(CBitStream& stream, int pass) {
  if (pass == 4) {
    stream.WriteBits(shots_fired, 32);
    uint32_t bits = 0;
    std::memcpy(&bits, &next_shot, sizeof bits);
    stream.WriteBits(bits, 32);
  } else if (pass == 5) {
    if (StreamBitsLeft(stream) < 64) return false;
    shots_fired = stream.ReadBits(32);
    const uint32_t bits = stream.ReadBits(32);
    std::memcpy(&next_shot, &bits, sizeof bits);
  }
  return true;
}
