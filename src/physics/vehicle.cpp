#include "physics/vehicle.h"

#include <string>

#include "ai/ai_soldier.h"

#include "core/debug/log.h"
#include "core/debug/stand_in.h"
#include "foundation/level/package_format.h"
#include "render/level_render.h"
#include "rules/score_keeper.h"
#include "world/core.h"
#include "world/world_services.h"

void CVehicle::Update(float, bool) {
  NoteStandIn("CVehicle::Update");
  ++updates;
}

void CVehicle::OnDestroyed(CGameObject* attacker, int32_t weaponKind) {
  CScoreKeeper::Get().RecordKill(CoreOfUnit(attacker), CoreOfUnit(this), weaponKind);
}

void CVehicle::LateUpdate() {
  NoteStandIn("CVehicle::LateUpdate");
  ++late_updates;
}

namespace {

// The unit's AI actor as an AI soldier, or null.
CAISoldier* PassengerSoldier(const CGameObject* unit) {
  CAIActor* actor = unit != nullptr ? unit->GetAIActor() : nullptr;
  return dynamic_cast<CAISoldier*>(actor != nullptr ? actor->AsSoldier() : nullptr);
}

}  // namespace

bool CVehicle::IsMoving() const {
  // The driving's manoeuvres come with the vehicles' physics component.
  NoteStandIn("CVehicle::IsMoving");
  const uint32_t kind = CurrentManoeuvreKind();
  return kind != 0 && kind != kRestManoeuvre;
}

bool CVehicle::AddPassenger(CGameObject* unit) {
  CAISoldier* soldier = PassengerSoldier(unit);
  if (soldier == nullptr || soldier->IsOutOfAction()) return false;
  soldier->actor_flags &= ~static_cast<uint32_t>(kActorOnFoot);
  soldier->linked_object = this;
  return true;
}

void CVehicle::RemovePassenger(CGameObject* unit) {
  CAISoldier* soldier = PassengerSoldier(unit);
  if (soldier != nullptr) {
    soldier->actor_flags |= kActorOnFoot;
    if (soldier->linked_object == this) soldier->linked_object = nullptr;
  }
}

bool CVehicle::HasPassenger(const CGameObject* unit) const {
  const CAISoldier* soldier = PassengerSoldier(unit);
  return soldier != nullptr && soldier->linked_object == this;
}

namespace {

// The frame of a vehicle of type "vehicle": placed by the record's matrix,
// named by its name hash, its physics block read, drawn and registered with
// the world. A record too short for its physics block is named and skipped.
CVehicle* CreateFrameVehicle(const uint8_t* record, uint32_t length) {
  if (record == nullptr || length < kVehicleRecordBytes) return nullptr;
  const uint32_t name_hash = LoadLE32(record + 64);
  VehiclePhysicsDescription physics;
  std::string why;
  if (length < kVehicleFullRecordBytes ||
      !ReadVehiclePhysicsBlock(record + kVehiclePhysicsBlockOffset, length - kVehiclePhysicsBlockOffset, &physics,
                               &why)) {
    LOG_WARN(logcat::kPhysics, "vehicle %08X skipped: its 'VHCL' record has %u bytes, its physics block needs %zu", name_hash,
             length, kVehicleFullRecordBytes);
    return nullptr;
  }
  auto* vehicle = new CVehicle;
  vehicle->physics = physics;
  vehicle->physics_usable = CheckVehiclePhysicsDescription(physics, &why);
  if (!vehicle->physics_usable) LOG_WARN(logcat::kPhysics, "vehicle %08X stands without a rig: %s", name_hash, why.c_str());
  vehicle->SetNameHash(name_hash);
  vehicle->type_hash = LoadLE32(record + 112);
  vehicle->unit_kind = kUnitVehicle;
  for (int i = 0; i < 16; ++i) {
    const float value = LoadLEF32(record + 4 * i);
    vehicle->Local().m[i] = value;
    vehicle->world.m[i] = value;
  }
  CLevelRender::Get().AddObject(vehicle, 2);
  CWorldRegistry::Get().AddVehicle(vehicle);
  return vehicle;
}

const CVehicleType kVehicleTypes[] = {
    {kVehicleTypeHash, &CreateFrameVehicle},
};

}  // namespace

const CVehicleType* FindVehicleType(uint32_t type_hash) {
  for (const CVehicleType& type : kVehicleTypes)
    if (type.type_hash == type_hash) return &type;
  return nullptr;
}
