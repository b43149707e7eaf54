// The casualty-evacuation drop's own operations: the kinds of its vehicles
// and restock object, its medic and supplier, and the ammunition it hands a
// fire team.
#include <algorithm>

#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "ai/carry_planning.h"
#include "core/debug/log.h"
#include "core/serial/serializable.h"
#include "core/text/crc_string.h"
#include "rules/rules_services.h"
#include "world/ammo_pool.h"
#include "world/game_object.h"
#include "world/weapon.h"

namespace {

// Id 0 stands for no object. An unknown id, or an object of another class, also gives null, so
// callers need just one test.
CGameObject* DropObject(uint32_t id) {
  return id != 0 ? dynamic_cast<CGameObject*>(CSerializable::FindById(id)) : nullptr;
}

CAISoldier* DropSoldier(uint32_t id) { return id != 0 ? GetUnitAISoldier(CSerializable::FindById(id)) : nullptr; }

bool ValidAmmoKind(int kind) { return kind >= 0 && kind < CCasevacDrop::kAmmoKinds; }

// The room a pool has for a kind (its allotment less its count, not below 0).
int32_t PoolRoom(const CAmmoPool& pool, int kind) {
  // Subtracted in 64 bits, because an allotment of 2147483647 less a count of -1 would overflow
  // 32. An allotment of 90 with 120 held gives 0.
  const int64_t room = int64_t{pool.GetAllotted(kind)} - pool.GetCount(kind);
  return room > 0 ? static_cast<int32_t>(std::min<int64_t>(room, INT32_MAX)) : 0;
}

}  // namespace

bool CCasevacDrop::IsTruckSet(uint32_t set) {
  // The names are hashed at compile time; two names with the same hash would be refused as
  // duplicate cases.
  switch (set) {
    case CrcStringConst("VH_drv_M923med_01"):
    case CrcStringConst("VH_drv_M923HH_01"):
    case CrcStringConst("VH_drv_M923Transport_01"):
    case CrcStringConst("VH_drv_M923Transport_02"): return true;
    default: return false;
  }
}

bool CCasevacDrop::IsHumveeSet(uint32_t set) {
  return set == CrcStringConst("VH_drv_Humvee_01") || set == CrcStringConst("VH_drv_Humvee_01_50cal");
}

bool CCasevacDrop::IsBusSet(uint32_t set) { return set == CrcStringConst("VH_drv_Bus_01"); }

CGameObject* CCasevacDrop::Vehicle() const { return DropObject(vehicle); }

// The set alone is not enough: the vehicle must still be found by its id, so a set left over from
// a vehicle that is gone does not count.
bool CCasevacDrop::IsTruck() const { return Vehicle() != nullptr && IsTruckSet(vehicle_set); }
bool CCasevacDrop::IsHumvee() const { return Vehicle() != nullptr && IsHumveeSet(vehicle_set); }
bool CCasevacDrop::IsBus() const { return Vehicle() != nullptr && IsBusSet(vehicle_set); }
bool CCasevacDrop::IsReinforcementTruck() const {
  return DropObject(reinforcement_vehicle) != nullptr && IsTruckSet(reinforcement_set);
}

// Returns 1 for a soldier supplying by hand, 2 for a Humvee, 3 for a transport truck, 4 and 5 for
// two supply props and 0 for none. A carrier id takes precedence: while it is set, the supply
// object is not looked at.
int32_t CCasevacDrop::GetRestockKind() const {
  // A supplier that is no AI soldier supplies nothing by hand.
  if (ammo_carrier != 0) return GetSupplierAI() != nullptr ? 1 : 0;
  const CGameObject* object = DropObject(supply_prop);
  if (object == nullptr) return 0;
  // A vehicle is known by its driver set, a prop by its model.
  const uint32_t set = supply_prop == vehicle && vehicle_set != 0 ? vehicle_set : object->ModelHash();
  if (IsHumveeSet(set)) return 2;
  // Narrower than IsTruckSet: the other two trucks listed there end up as 0.
  if (set == CrcStringConst("VH_drv_M923Transport_01") || set == CrcStringConst("VH_drv_M923Transport_02")) return 3;
  if (set == 0x241653DDu) return 4;
  if (set == CrcStringConst("GB_prp_casevacsupply_01")) return 5;
  return 0;
}

CAISoldier* CCasevacDrop::GetSupplierAI() const { return DropSoldier(ammo_carrier); }
CAISoldier* CCasevacDrop::GetMedicAI() const { return DropSoldier(medic_unit); }

bool CCasevacDrop::IsMedicAlive() const {
  const CAISoldier* medic = GetMedicAI();
  return medic != nullptr && !medic->IsOutOfAction();
}

// One source is enough: the unlimited flag, a supplier still in action, or an intact supply
// object.
bool CCasevacDrop::CanSupply() const {
  if (unlimited != 0) return true;
  if (const CAISoldier* supplier = GetSupplierAI(); supplier != nullptr && !supplier->IsOutOfAction()) return true;
  // An object that cannot be destroyed is always intact.
  const CGameObject* object = DropObject(supply_prop);
  // Spawned with 100 points and now at 0, the object supplies nothing; spawned with -1, it
  // supplies whatever its present points.
  return object != nullptr && (object->SpawnHitPoints() < 0 || object->HitPoints() > 0);
}

bool CCasevacDrop::TakesCasualties() const { return IsMedicAlive() || heals != 0 || Vehicle() != nullptr; }

bool CCasevacDrop::CanTakeTeamCasualties(const CAITeam* team) const {
  if (team == nullptr || !TakesCasualties()) return false;
  return team->HasCarrier();
}

// True at the first need found: a member being carried, a weapon that can reload, or a pool kind
// the drop could top up.
bool CCasevacDrop::TeamNeedsSupplies(const CAITeam* team) const {
  if (team == nullptr || !CanSupply()) return false;
  if (team->HasCarrier()) return true;
  bool short_magazine = false;
  team->ForEachMemberSoldier([&](CAIActor* member) {
    const CWeapon* weapon = member->GetCurrentWeapon();
    // The walk over the members cannot be stopped early, but once one weapon is short the others
    // are no longer asked.
    short_magazine = short_magazine || (weapon != nullptr && weapon->CanReload());
  });
  if (short_magazine) return true;
  const CAmmoPool* pool = team->GetAmmoPool();
  if (pool == nullptr) return false;
  for (int kind = 0; kind < kAmmoKinds; ++kind)
    if (GetAmmoNeed(*pool, kind) > 0) return true;
  return false;
}

int32_t CCasevacDrop::GetAmmoNeed(const CAmmoPool& pool, int kind) const {
  if (!ValidAmmoKind(kind) || !CanSupply()) return 0;
  // The smaller of the drop's stock and the pool's room: 50 in stock and room for 30 gives 30,
  // room for 120 gives 50.
  return std::max(0, std::min(ammo_counts[kind], PoolRoom(pool, kind)));
}

int32_t CCasevacDrop::TransferAmmo(CAmmoPool& pool, int kind, int32_t amount) {
  if (!ValidAmmoKind(kind) || amount <= 0) return 0;
  // The amount is cut to the need again, so a caller may ask for too much: 100 asked, 50 in stock
  // and room for 30 moves 30 and leaves the drop 20.
  const int32_t moved = std::min(amount, GetAmmoNeed(pool, kind));
  if (moved <= 0) return 0;
  ammo_counts[kind] -= moved;
  pool.ClampedAdd(kind, moved);
  return moved;
}

int32_t CCasevacDrop::ResupplyTeam(CAITeam* team) {
  CAmmoPool* pool = team != nullptr ? team->GetAmmoPool() : nullptr;
  if (pool == nullptr || !CanSupply()) return 0;
  // Weapons reload before the transfer, so rounds a reload draws from the team's pool leave room
  // that the loop below can fill. Each weapon is pointed at that pool first.
  team->ForEachMemberSoldier([pool](CAIActor* member) {
    CWeapon* weapon = member->GetCurrentWeapon();
    if (weapon == nullptr || !weapon->CanReload()) return;
    weapon->SetAmmoPool(pool);
    weapon->Reload();
  });
  int32_t moved = 0;
  // The total counts rounds moved from the drop into the pool, not those loaded into weapons.
  for (int kind = 0; kind < kAmmoKinds; ++kind) moved += TransferAmmo(*pool, kind, GetAmmoNeed(*pool, kind));
  return moved;
}

// False for a null casualty, without a living medic, or for one already waiting, so nobody is
// queued twice through here. The manager does the queuing.
bool CCasevacDrop::QueueForMedic(const CGameObject* casualty) {
  if (casualty == nullptr || !IsMedicAlive()) return false;
  const uint32_t unit_id = CSerializable::GetId(casualty);
  if (std::find(casualties.begin(), casualties.end(), unit_id) != casualties.end()) return false;
  return CCasevacManager::Get().QueueForMedic(id, casualty);
}

void CCasevacDrop::Release() {
  // Logged before the release, so that the figure is the count before it.
  LOG_INFO(logcat::kApp, "casualty-evacuation drop %u: one use less (%d before)", id, uses);
  CCasevacManager::Get().ReleaseDrop(id);
}
