// Reads untrusted bytes as a soldier's own saved record, after the human's:
// the reference pass (its weapon's record index) and the value pass (hands,
// wounds, carry, death watch, then the weapon's own values), on the
// skeleton of a small set. A weapon index outside the records is a fault
// the load reports, values out of range take their defaults, and nothing is
// read past the end. The state read is written again.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "characters/soldier.h"
#include "core/debug/log.h"
#include "core/serial/bit_buffer.h"
#include "core/serial/serializable.h"
#include "effects/effects_services.h"
#include "fuzz_soldier.h"
#include "world/weapon.h"
#include "world/weapon_record.h"
#include "world/world_services.h"

namespace {

const std::vector<uint8_t>& SoldierStateSetImage() {
  static const std::vector<uint8_t> image = BuildFuzzSoldierSet(
      "bone root - 0 0 0\nbone sld1_ct_cog root 0 1 0\nbone arm sld1_ct_cog 0.2 0.3 0\n",
      "clip sld1_std_idle0 2.0 5\nturn arm z 0.5\nclip sld1_HeadRolling 1.0 3\nmove sld1_ct_cog z 0 1\n");
  return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogLevel(LogLevel::Off);
  CSerializableIdsOff ids_off;
  CSoldier* soldier = StartFuzzSoldier(SoldierStateSetImage());

  std::unique_ptr<uint8_t[]> bytes(size > 0 ? new uint8_t[size] : nullptr);
  if (size > 0) std::memcpy(bytes.get(), data, size);
  CBitBuffer stream(bytes.get(), size, false);
  soldier->Serialize(stream, 3);
  const bool fault = TakeSoldierLoadFault();
  if (stream.GetPosition() > stream.GetSize()) __builtin_trap();
  const CWeapon* weapon = soldier->Weapon();
  if (weapon != nullptr && (fault || GetWeaponRecord(weapon->weaponId) == nullptr)) __builtin_trap();
  if (!fault) {
    soldier->Serialize(stream, 5);
    TakeSoldierLoadFault();
    if (stream.GetPosition() > stream.GetSize()) __builtin_trap();
    if (soldier->WoundStage() < 0 || soldier->WoundStage() > 4) __builtin_trap();
    if (soldier->WoundedPhase() < 0 || soldier->WoundedPhase() > 6) __builtin_trap();
    if (soldier->LyingPosture() < 0 || soldier->LyingPosture() > 3) __builtin_trap();
    soldier->Update(0.1f);
  }
  CBitBuffer again(65536);
  soldier->Serialize(again, 2);
  soldier->Serialize(again, 4);
  soldier->Release();
  ReleaseAnimSets();
  CAnimPageCache::Get().Shutdown();
  // What the soldier's update left in the world (a burst's impacts and their
  // smoke, a launched round) goes as it does at a level's end.
  CParticleEffectManager::Get().Reset();
  CImpactManager::Get().Teardown();
  CProjectileManager::Get().Reset();
  return 0;
}
