// The unit's ammunition record, read from and written to the team pool its
// current weapon draws on.
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "characters/soldier.h"
#include "world/ammo_pool.h"
#include "world/core.h"
#include "world/core_ammunition.h"
#include "world/weapon.h"
#include "world/weapon_record.h"

namespace {

// The defaults stand for nothing found. A null pool makes each caller stop early, while a kind of
// -1 only says that no weapon record named one.
struct UnitAmmunition {
  CAmmoPool* pool = nullptr;
  int primary_kind = -1;
  int secondary_kind = -1;
};

// Follows the core to its AI actor, soldier, character and team, and gives up with a null pool
// when one of them is missing. A missing weapon does not end the search: the pool is still asked
// for, and both kinds then stay -1.
UnitAmmunition FindUnitAmmunition(const CCore& core) {
  UnitAmmunition found;
  CAIActor* actor = core.GetAIActor();
  auto* soldier = actor != nullptr ? static_cast<CAISoldier*>(actor->AsSoldier()) : nullptr;
  CSoldier* character = soldier != nullptr ? soldier->SoldierCharacter() : nullptr;
  CAITeam* team = soldier != nullptr ? soldier->GetTeam() : nullptr;
  if (character == nullptr || team == nullptr) return found;
  const CWeapon* weapon = character->Weapon();
  found.pool = team->GetWeaponAmmoPool(weapon);
  const CWeaponRecord* record = weapon != nullptr ? GetWeaponRecord(weapon->weaponId) : nullptr;
  if (record != nullptr) {
    found.primary_kind = record->bulletAmmoKind;
    found.secondary_kind = record->launcherAmmoKind;
  }
  return found;
}

}  // namespace

CoreAmmunitionSource FindCoreAmmunitionSource(const CCore& core) {
  CoreAmmunitionSource source;
  const UnitAmmunition ammunition = FindUnitAmmunition(core);
  if (ammunition.pool == nullptr) return source;
  source.pool = ammunition.pool;
  source.kinds[CCore::kAmmoPrimaryWord] = ammunition.primary_kind;
  source.kinds[CCore::kAmmoSecondaryWord] = ammunition.secondary_kind;
  source.kinds[CCore::kAmmoFragWord] = CAmmoPool::kFragGrenades;
  source.kinds[CCore::kAmmoSmokeWord] = CAmmoPool::kSmokeGrenades;
  return source;
}

// Clearing the record first gives words without a count, and every word of a unit without a pool,
// a defined 0.
void CCore::GetAmmunition(int32_t (&record)[kAmmunitionWords]) const {
  for (int32_t& word : record) word = 0;
  const UnitAmmunition ammunition = FindUnitAmmunition(*this);
  if (ammunition.pool == nullptr) return;
  record[kAmmoPrimaryWord] = ammunition.pool->GetCount(ammunition.primary_kind);
  record[kAmmoSecondaryWord] = ammunition.pool->GetCount(ammunition.secondary_kind);
  record[kAmmoFragWord] = ammunition.pool->GetCount(CAmmoPool::kFragGrenades);
  record[kAmmoSmokeWord] = ammunition.pool->GetCount(CAmmoPool::kSmokeGrenades);
}

// Ammunition is changed by the difference from the present count, grenades are set outright. With
// 120 held and 90 in the record the pool gets Add of -30; an equal word makes no call.
void CCore::SetAmmunition(const int32_t (&record)[kAmmunitionWords]) {
  const UnitAmmunition ammunition = FindUnitAmmunition(*this);
  if (ammunition.pool == nullptr) return;
  int32_t now[kAmmunitionWords];
  GetAmmunition(now);
  // Subtracting in 64 bits avoids signed 32-bit overflow, which is undefined, before the result is
  // narrowed.
  const auto difference = [&](int word) {
    return static_cast<int32_t>(static_cast<int64_t>(record[word]) - now[word]);
  };
  // Grenades end within 0..99 whatever the record asks.
  const auto grenades = [&](int word, int kind) {
    const int32_t wanted = record[word] < 0 ? 0 : record[word] > CAmmoPool::kGrenadeCap ? CAmmoPool::kGrenadeCap
                                                                                      : record[word];
    if (wanted != now[word]) ammunition.pool->Set(kind, wanted);
  };
  grenades(kAmmoFragWord, CAmmoPool::kFragGrenades);
  grenades(kAmmoSmokeWord, CAmmoPool::kSmokeGrenades);
  if (difference(kAmmoPrimaryWord) != 0) ammunition.pool->Add(ammunition.primary_kind, difference(kAmmoPrimaryWord));
  // When both words name one kind they read the same count, and the first Add has already moved
  // it. With 30 held and 40 in both words, a second Add of 10 would end at 50.
  if (difference(kAmmoSecondaryWord) != 0 && ammunition.secondary_kind != ammunition.primary_kind)
    ammunition.pool->Add(ammunition.secondary_kind, difference(kAmmoSecondaryWord));
}
