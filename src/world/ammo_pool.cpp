/*
 * Keeps two numbers for each kind of ammunition: the rounds at hand and the allotment that refills
 * are measured against. Grants raise or set both, use lowers only the rounds at hand, and
 * ClampedAdd brings them back up to the allotment. Pools can be merged, or split between two teams
 * according to the weapons their members carry. A kind outside the valid range changes nothing and
 * counts as 0. Heap pools come from NewAmmoPool and must go back through DeleteAmmoPool.
 */
#include "world/ammo_pool.h"

#include <new>

#include "ai/ai_team.h"
#include "app/level/level_start.h"
#include "core/memory/mem_alloc.h"
#include "core/serial/bit_stream.h"
#include "world/game_object.h"
#include "world/weapon.h"
#include "world/weapon_record.h"

namespace {

bool ValidKind(int kind) { return kind >= 0 && kind < CAmmoPool::kKinds; }
bool IsGrenade(int kind) { return kind == CAmmoPool::kFragGrenades || kind == CAmmoPool::kSmokeGrenades; }

// The unlimited cheat that covers a kind (ammunition or grenades).
bool UnlimitedFor(int kind) { return IsGrenade(kind) ? UnlimitedGrenades() : UnlimitedAmmo(); }

// Kinds from 4 up are held to the grenade cap; kinds 0 to 3 pass unchanged. Only the upper side is
// limited.
int32_t CapOf(int kind, int32_t value) {
  return kind >= 4 && value > CAmmoPool::kGrenadeCap ? CAmmoPool::kGrenadeCap : value;
}

// Signed sums saturate rather than wrap.
int32_t SaturatingAdd(int32_t a, int32_t b) {
  const int64_t sum = int64_t{a} + b;
  if (sum > INT32_MAX) return INT32_MAX;
  if (sum < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(sum);
}

}  // namespace

// Builds on the allotment, not on what is left, and refills to the new total. With 10 left of 90,
// adding 30 gives 120 of 120.
void CAmmoPool::Add(int kind, int32_t amount) {
  if (!ValidKind(kind)) return;
  int32_t total = CapOf(kind, SaturatingAdd(allotted[kind], amount));
  if (total < 0) total = 0;
  current[kind] = allotted[kind] = total;
}

void CAmmoPool::Set(int kind, int32_t count) {
  if (!ValidKind(kind)) return;
  current[kind] = allotted[kind] = CapOf(kind, count);
}

// Refills without raising the allotment: 80 of 90 plus 30 gives 90. A pool already at or above its
// allotment is left alone.
void CAmmoPool::ClampedAdd(int kind, int32_t amount) {
  if (!ValidKind(kind) || current[kind] >= allotted[kind]) return;
  const int32_t sum = SaturatingAdd(current[kind], amount);
  current[kind] = sum > allotted[kind] ? allotted[kind] : sum;
}

void CAmmoPool::ReduceAllotment(int kind, int32_t amount) {
  if (!ValidKind(kind)) return;
  // INT32_MIN has no positive counterpart, so negating it would overflow; the largest value stands
  // in for it.
  int32_t left = SaturatingAdd(allotted[kind], amount == INT32_MIN ? INT32_MAX : -amount);
  if (left < 0) left = 0;
  allotted[kind] = left;
  if (current[kind] > left) current[kind] = left;
}

void CAmmoPool::AddCapped(int kind, int32_t amount) {
  if (!ValidKind(kind)) return;
  // Kinds 0 to 3 stop at their allotment, while the others may go past it up to the grenade cap.
  const int32_t cap = kind <= 3 ? allotted[kind] : kGrenadeCap;
  const int32_t sum = SaturatingAdd(current[kind], amount);
  current[kind] = sum > cap ? cap : sum;
}

bool CAmmoPool::Consume(int kind, int32_t amount) {
  if (!ValidKind(kind)) return false;
  // The cheat spends nothing, but it doesn't supply a kind that was never allotted.
  if (allotted[kind] > 0 && UnlimitedFor(kind)) return true;
  if (current[kind] == 0) return false;
  // A short supply is still a success: taking 5 from 3 leaves 0 and returns true. Only an empty
  // kind fails.
  int32_t left = SaturatingAdd(current[kind], amount == INT32_MIN ? INT32_MAX : -amount);
  if (left < 0) left = 0;
  current[kind] = left;
  return true;
}

int32_t CAmmoPool::GetCount(int kind) const {
  if (!ValidKind(kind)) return 0;
  return UnlimitedFor(kind) ? allotted[kind] : current[kind];
}

bool WeaponNeedsPooledRounds(const CWeapon* weapon) {
  if (weapon == nullptr || weapon->record == nullptr || weapon->record->pooledAmmo == 0) return false;
  // A weapon with a bullet kind is judged by its magazine, any other by its launcher.
  return weapon->record->bulletAmmoKind >= 0 ? weapon->magazineCount <= 0 : weapon->launcherLoaded <= 0;
}

int32_t CAmmoPool::GetCountByWeapon(int weapon_id) const {
  const CWeaponRecord* record = GetWeaponRecord(weapon_id);
  if (record == nullptr) return 0;
  return GetCount(record->bulletAmmoKind >= 0 ? record->bulletAmmoKind : record->launcherAmmoKind);
}

int32_t CAmmoPool::GetAllotted(int kind) const { return ValidKind(kind) ? allotted[kind] : 0; }

bool CAmmoPool::IsLow(int kind) const { return ValidKind(kind) && current[kind] < kLowCount; }

void CAmmoPool::Clear() {
  for (int kind = 0; kind < kKinds; ++kind) current[kind] = allotted[kind] = 0;
}

// Both sums are taken before anything is stored, so this pool may itself be a or b.
CAmmoPool* CAmmoPool::Merge(const CAmmoPool& a, const CAmmoPool& b) {
  for (int kind = 0; kind < kKinds; ++kind) {
    const int32_t total = SaturatingAdd(a.allotted[kind], b.allotted[kind]);
    const int32_t sum = SaturatingAdd(a.current[kind], b.current[kind]);
    allotted[kind] = total;
    current[kind] = sum > total ? total : sum;
  }
  return this;
}

bool CAmmoPool::TeamUsesKind(const CAITeam* team, int kind) {
  // These kinds count as used by any team, even a null one, so Split always halves them.
  if (kind == 0 || kind == 1 || IsGrenade(kind)) return true;
  if (team == nullptr) return false;
  for (const CGameObject* unit : team->members) {
    const CWeapon* weapon = unit != nullptr ? unit->weapon : nullptr;
    const CWeaponRecord* record = weapon != nullptr ? weapon->record : nullptr;
    if (record != nullptr && (record->bulletAmmoKind == kind || record->launcherAmmoKind == kind)) return true;
  }
  return false;
}

void CAmmoPool::Split(CAmmoPool& pool, CAITeam* a, CAITeam* b) {
  CAmmoPool* pa = NewAmmoPool();
  CAmmoPool* pb = NewAmmoPool();
  if (pa == nullptr || pb == nullptr) {
    // No memory for the halves (only before the engine heap exists): the
    // pool stays whole.
    DeleteAmmoPool(pa);
    DeleteAmmoPool(pb);
    return;
  }
  for (int kind = 0; kind < kKinds; ++kind) {
    const bool usesA = TeamUsesKind(a, kind);
    const bool usesB = TeamUsesKind(b, kind);
    const int32_t c = pool.current[kind];
    const int32_t t = pool.allotted[kind];
    // If both teams or neither use the kind it is halved, and the odd round goes to a: 7 becomes 4
    // and 3. Otherwise the one user gets it all.
    if (usesA == usesB) {
      pa->current[kind] = c - c / 2;
      pb->current[kind] = c / 2;
      pa->allotted[kind] = t - t / 2;
      pb->allotted[kind] = t / 2;
    } else if (usesA) {
      pa->current[kind] = c;
      pa->allotted[kind] = t;
    } else {
      pb->current[kind] = c;
      pb->allotted[kind] = t;
    }
    pool.current[kind] = pool.allotted[kind] = 0;
  }
  auto hand = [](CAITeam* team, CAmmoPool* given) {
    // A half without a team is deleted together with its rounds.
    if (team == nullptr) {
      DeleteAmmoPool(given);
      return;
    }
    team->SetAmmoPool(given, true);
  };
  hand(a, pa);
  hand(b, pb);
}

bool CAmmoPool::Serialize(CBitStream& stream, bool write) {
  if (write) {
    for (int kind = 0; kind < kKinds; ++kind) {
      stream.WriteBits(static_cast<uint32_t>(current[kind]), 32);
      stream.WriteBits(static_cast<uint32_t>(allotted[kind]), 32);
    }
    return true;
  }
  const uint32_t position = stream.GetPosition();
  const uint32_t size = stream.GetSize();
  // The whole length is checked before the first read, so a short stream leaves the pool
  // unchanged.
  if (position > size || size - position < 64u * kKinds) return false;
  for (int kind = 0; kind < kKinds; ++kind) {
    current[kind] = static_cast<int32_t>(stream.ReadBits(32));
    allotted[kind] = static_cast<int32_t>(stream.ReadBits(32));
  }
  return true;
}

int GrenadeTypeToAmmoKind(int grenadeType) {
  if (grenadeType == 2) return CAmmoPool::kFragGrenades;
  if (grenadeType == 1) return CAmmoPool::kSmokeGrenades;
  return -1;
}

CAmmoPool* NewAmmoPool() {
  void* block = MemAlloc(sizeof(CAmmoPool));
  return block != nullptr ? new (block) CAmmoPool() : nullptr;
}

void DeleteAmmoPool(CAmmoPool* pool) {
  if (pool == nullptr) return;
  // The pool was built with placement new in a MemAlloc block, so the destructor is called by hand
  // and the block freed separately; a plain delete would not match.
  pool->~CAmmoPool();
  MemFree(pool);
}
