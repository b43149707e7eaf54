/*
 * Saves and restores the turret's aim, timers and salvo progress. Writer and reader share one
 * unlabelled layout: eleven floats, eight bits of flags, then 40 bits for each weapon present. The
 * vehicle must therefore have the same weapon slots filled when reading as when writing. The
 * reader checks every value before it stores the first, so a refused state leaves the vehicle as
 * it was, though the stream has moved on unless it was too short.
 */
#include <cmath>

#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "physics/vehicle.h"
#include "world/mounted_weapon.h"
#include "world/weapon_record.h"

namespace {

constexpr int kTurretFloats = 11;
constexpr uint32_t kTurretFlagBits = CVehicle::kFlagTurretReturning | CVehicle::kFlagTurretAtRest;

}  // namespace

void CVehicle::WriteTurretState(CBitStream& stream) const {
  const float floats[kTurretFloats] = {turret_yaw,     target_yaw,     gun_elevation, target_elevation,
                                       target_point.x, target_point.y, target_point.z, fire_cooldown,
                                       last_cannon_shot, last_smoke_shot, turret_sound_time};
  for (float value : floats) stream.WriteFloat(value);
  // Only the returning and at-rest bits are saved; whether the vehicle was firing is not.
  stream.WriteBits(vehicle_flags & kTurretFlagBits, 8);
  for (const CMountedWeapon* weapon : weapons_) {
    if (weapon == nullptr) continue;
    stream.WriteBits(static_cast<uint32_t>(weapon->salvoShot), 8);
    stream.WriteBits(static_cast<uint32_t>(weapon->salvoCount), 32);
  }
}

bool CVehicle::ReadTurretState(CBitStream& stream) {
  // 11 * 32 + 8 = 360 bits, plus 40 per weapon: 480 with three.
  uint32_t needed = kTurretFloats * 32 + 8;
  for (const CMountedWeapon* weapon : weapons_)
    if (weapon != nullptr) needed += 8 + 32;
  // The first test keeps the unsigned subtraction from wrapping round.
  if (stream.GetPosition() >= stream.GetSize() || stream.GetSize() - stream.GetPosition() < needed) {
    LOG_WARN(logcat::kPhysics, "vehicle %08X: its turret's saved state is cut short", NameHash());
    return false;
  }
  float floats[kTurretFloats];
  for (float& value : floats) value = stream.ReadFloat();
  const uint32_t flags = stream.ReadBits(8);
  int32_t tubes[kWeaponSlots] = {};
  int32_t salvos[kWeaponSlots] = {};
  for (int slot = 0; slot < kWeaponSlots; ++slot) {
    if (weapons_[slot] == nullptr) continue;
    tubes[slot] = static_cast<int32_t>(stream.ReadBits(8));
    salvos[slot] = static_cast<int32_t>(stream.ReadBits(32));
  }
  for (int i = 0; i < kTurretFloats; ++i) {
    if (!std::isfinite(floats[i])) {
      LOG_WARN(logcat::kPhysics, "vehicle %08X: a saved turret value %d that is no number refused", NameHash(), i);
      return false;
    }
  }
  if ((flags & ~kTurretFlagBits) != 0) {
    LOG_WARN(logcat::kPhysics, "vehicle %08X: saved turret flags %02X refused", NameHash(), flags);
    return false;
  }
  for (int slot = 0; slot < kWeaponSlots; ++slot) {
    const CMountedWeapon* weapon = weapons_[slot];
    if (weapon == nullptr) continue;
    // A weapon without a record, or with one launch per salvo, counts as 1, so its only accepted
    // tube is 0. With four launches, 0 to 3 pass.
    const int32_t per_salvo = weapon->record != nullptr && weapon->record->launchesPerSalvo > 1
                                  ? weapon->record->launchesPerSalvo
                                  : 1;
    if (tubes[slot] >= per_salvo || salvos[slot] < 0) {
      LOG_WARN(logcat::kPhysics, "vehicle %08X: weapon %d's saved tube %d of %d or salvo count %d refused", NameHash(),
               slot, tubes[slot], per_salvo, salvos[slot]);
      return false;
    }
  }
  // The indices follow the order of the array in WriteTurretState; a change there has to be made
  // here too.
  turret_yaw = floats[0];
  target_yaw = floats[1];
  gun_elevation = floats[2];
  target_elevation = floats[3];
  target_point = Vector3{floats[4], floats[5], floats[6]};
  fire_cooldown = floats[7];
  last_cannon_shot = floats[8];
  last_smoke_shot = floats[9];
  turret_sound_time = floats[10];
  // Replaces just the two saved bits and keeps the vehicle's other flags.
  vehicle_flags = (vehicle_flags & ~kTurretFlagBits) | flags;
  for (int slot = 0; slot < kWeaponSlots; ++slot) {
    if (weapons_[slot] == nullptr) continue;
    weapons_[slot]->salvoShot = tubes[slot];
    weapons_[slot]->salvoCount = salvos[slot];
  }
  return true;
}
