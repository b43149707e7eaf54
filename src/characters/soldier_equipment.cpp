// The soldier's weapon and what its hands hold: the equipment of its spawn
// record (the weapon and the ammunition it brings to its squad's pool), the
// weapon hung in the right hand, and the drop of everything held.
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "characters/soldier.h"
#include "core/debug/log.h"
#include "render/level_render.h"
#include "world/ammo_pool.h"
#include "world/projectile.h"
#include "world/weapon.h"
#include "world/weapon_record.h"

namespace {

// The record whose weapon never gets a projectile loaded when given.
constexpr int32_t kNeverLoadedRecord = 20;

// The launch kinds for which GiveWeaponById puts a projectile in the new weapon.
bool IsLauncherKind(int32_t kind) { return kind == 7 || kind == 8 || kind == 11; }

}  // namespace

CAISoldier* CSoldier::AISoldierOfUnit() const {
  // The soldier's own link is preferred; otherwise its AI actor is used if it is a CAISoldier. The
  // cast gives null for a null actor or another type, so callers must test the result.
  if (AISoldier() != nullptr) return AISoldier();
  return dynamic_cast<CAISoldier*>(GetAIActor());
}

void CSoldier::EquipFromSpawnRecord(const int32_t words[7]) {
  // The weapon comes first because GiveAmmunition reads the held weapon's record to learn which
  // kinds the round counts belong to.
  GiveWeapon(static_cast<uint32_t>(words[0]));
  GiveAmmunition(words);
}

bool CSoldier::NeedsPooledAmmo() const { return WeaponNeedsPooledRounds(weapon); }

CAmmoPool* CSoldier::TeamAmmoPool() const { return GetSquadLink(); }

bool CSoldier::IsOutOfAmmo() const {
  // A soldier without a weapon or record is not counted as out of ammunition.
  if (weapon == nullptr || weapon->record == nullptr) return false;
  if (weapon->GetLoaded(0) > 0 || weapon->GetLoaded(1) > 0) return false;
  const CAmmoPool* pool = TeamAmmoPool();
  // With no pool to draw on, the empty weapon decides.
  if (pool == nullptr) return true;
  const int32_t kinds[2] = {weapon->record->bulletAmmoKind, weapon->record->launcherAmmoKind};
  // A kind of -1 means the weapon has no such ammunition. Rounds of either kind in the pool are
  // enough.
  for (int32_t kind : kinds)
    if (kind != -1 && pool->GetCount(kind) > 0) return false;
  return true;
}

bool CSoldier::IsDownState() const {
  const int32_t health = HealthState();
  return (health == 2 || health == 3) && WoundedPhase() != 1;
}

// Maps the spawn words to pool kinds for both giving and taking, so the two agree as long as the
// same weapon is held. With both kinds present, words[1] goes to the bullet kind and words[3] to
// the launcher kind. With a launcher kind alone, words[1] goes to it and words[3] is not used.
// Grenades are applied even without a weapon.
void CSoldier::ForEachRecordRound(const int32_t words[7], const std::function<void(int, int32_t)>& apply) const {
  if (weapon != nullptr && weapon->record != nullptr) {
    const int32_t first = weapon->record->bulletAmmoKind;
    const int32_t second = weapon->record->launcherAmmoKind;
    if (first != -1) {
      apply(first, words[1]);
    } else if (second != -1) {
      apply(second, words[1]);
    }
    if (first != -1 && second != -1) apply(second, words[3]);
  }
  apply(CAmmoPool::kFragGrenades, words[4]);
  apply(CAmmoPool::kSmokeGrenades, words[5]);
}

bool CSoldier::GiveAmmunition(const int32_t words[7]) {
  CAmmoPool* pool = TeamAmmoPool();
  if (pool == nullptr) return false;
  ForEachRecordRound(words, [pool](int kind, int32_t amount) { pool->Add(kind, amount); });
  return true;
}

bool CSoldier::TakeAmmunition(const int32_t words[7]) {
  // The weapon must still be in hand here, or the grenades alone are taken back.
  CAmmoPool* pool = TeamAmmoPool();
  if (pool == nullptr) return false;
  ForEachRecordRound(words, [pool](int kind, int32_t amount) { pool->ReduceAllotment(kind, amount); });
  return true;
}

void CSoldier::GiveWeapon(uint32_t recordHash) {
  // A zero hash keeps the present weapon, whereas a zero id given to GiveWeaponById empties the
  // hands.
  if (recordHash == 0) return;
  GiveWeaponById(FindWeaponIdByName(recordHash));
}

bool CSoldier::GiveWeaponById(int32_t weaponId, bool load) {
  if (weaponId == 0) {
    DropAllHeld();
    return true;
  }
  // An unknown id is refused before anything is dropped, so the soldier keeps what it holds. If
  // Create fails further down, the hands are already empty.
  if (GetWeaponRecord(weaponId) == nullptr) return false;
  DropAllHeld();
  CWeapon* made = CWeapon::Create(weaponId);
  if (made == nullptr) return false;
  weapon = made;
  weapon_carry_mode_ = kWeaponCarryNone;
  SetWeaponCarry(kWeaponInHand);
  weapon->SetAmmoPool(nullptr);
  if (load && weaponId != kNeverLoadedRecord && weapon->record != nullptr &&
      IsLauncherKind(weapon->record->launchKind)) {
    if (CProjectile* projectile = weapon->LaunchProjectile(this)) {
      weapon->SetLoadedProjectile(projectile);
      // This function's own reference is given up after the weapon has been handed the projectile.
      projectile->Release();
    }
  }
  left_grab_follows_weapon_ = 1;
  LOG_DEBUG("anim", "soldier 0x%08X takes weapon %d", NameHash(), weaponId);
  return true;
}

void CSoldier::DropAllHeld() {
  // The parts in the hands go back to the weapon before it goes.
  ReleaseHandProps();
  if (weapon != nullptr) {
    CWeapon* held = weapon;
    // The member is cleared before the weapon is detached and released, so code reached from those
    // calls does not find it through the soldier.
    weapon = nullptr;
    // A weapon let go into the world leaves the level render first.
    if (weapon_free_ != 0) CLevelRender::Get().RemoveObject(held);
    weapon_free_ = 0;
    held->Detach();
    held->Release();
  }
  // This and the resets below run without a weapon too, so a projectile held alone is also
  // discarded.
  DiscardHeldProjectiles();
  weapon_carry_mode_ = kWeaponCarryNone;
  left_grab_follows_weapon_ = 0;
  has_throw_target_ = 0;
  has_aim_point_ = 0;
}

CSoldier::~CSoldier() {
  ReleaseCarryRelations();
  DropAllHeld();
}
