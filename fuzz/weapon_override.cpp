// A level's weapon chunk payload applied to the working weapon records: any
// length and content is refused or copied field by field, never read past
// its end. A record the chunk changed is then fired as a level would: a
// burst run to its end in an empty physics world and, for a launcher, its
// projectile loaded, launched and flown for a few steps. The records are put
// back after each input.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "core/debug/log.h"
#include "core/time/game_random.h"
#include "effects/effects_services.h"
#include "foundation/level/package_format.h"
#include "physics/physics_manager.h"
#include "world/projectile.h"
#include "world/weapon.h"
#include "world/weapon_record.h"
#include "world/world_services.h"

namespace {

bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Fires the weapon of `id` once through: a burst, then its launcher.
void FireRecord(int id) {
  CWeapon* weapon = CWeapon::Create(id);
  if (weapon == nullptr) return;
  CGameRandom::Get().ClearGenerators();
  weapon->magazineCount = weapon->record->magazineSize;
  if (weapon->StartBurst(Vector3{0.0f, 1.0f, 20.0f}, nullptr, nullptr)) {
    // A burst ends within its own timer: its shots at their interval and
    // its pause, each bounded by the record's ranges.
    const int32_t limit = 2 * kMaxWeaponBurst + 2 * static_cast<int32_t>(kMaxWeaponTime * 10.0f) + 10;
    int32_t steps = 0;
    while (weapon->IsBurstRunning() && steps++ < limit) weapon->Update(0.1f);
    if (weapon->IsBurstRunning()) __builtin_trap();
  }
  if (CProjectile* loaded = weapon->LaunchProjectile(nullptr)) {
    weapon->SetLoadedProjectile(loaded);
    weapon->FireShot(nullptr, Vector3{0.0f, 1.0f, 30.0f});
    if (!Finite(loaded->velocity) || !Finite(loaded->position)) __builtin_trap();
    for (int step = 0; step < 5; ++step) CProjectileManager::Get().Update(0.1f);
    loaded->Release();
  }
  weapon->Release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogLevel(LogLevel::Off);
  static const bool physics = CPhysicsManager::Get().InitLevel();
  if (!physics) __builtin_trap();
  // An exact-size copy, so that a read past the end is caught.
  std::unique_ptr<uint8_t[]> bytes(size > 0 ? new uint8_t[size] : nullptr);
  if (size > 0) std::memcpy(bytes.get(), data, size);
  const auto length = static_cast<uint32_t>(size > UINT32_MAX ? UINT32_MAX : size);
  const WeaponOverrideResult result = ApplyWeaponOverride(bytes.get(), length, WeaponChunkSource{"fuzz", 0});
  if (length < kWeaponOverrideBytes && result != WeaponOverrideResult::kTooShort) __builtin_trap();
  for (int id = 1; id <= kWeaponCount; ++id) {
    if (GetWeaponRecord(id) == nullptr || GetWeaponRecord(id)->nameHash != GetBuiltInWeaponRecord(id)->nameHash)
      __builtin_trap();
  }
  if (result == WeaponOverrideResult::kApplied) {
    CProjectileManager::Get().InitLevel();
    FireRecord(FindWeaponIdByName(LoadLE32(bytes.get())));
    // What the shots left in the world goes as it does at a level's end.
    CParticleEffectManager::Get().Reset();
    CImpactManager::Get().Teardown();
    CProjectileManager::Get().Reset();
  }
  ResetWeaponRecords();
  return 0;
}
