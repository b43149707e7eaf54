#pragma once
// A weapon as the AI and the combat rules read it: its id (the weapon-record
// slot, 1 to 36), its record, and its two timers (a running timer is the
// first value above the second; a vehicle's weapon runs while the first is
// above 0). The weapons themselves (firing, magazines, reloads) come with
// the world objects.
#include <cstdint>

struct CWeaponRecord {
  // The factor of the shield damage that a burst of this weapon does.
  float shield_damage_factor = 1.0f;
  // Set: the weapon's hits never kill outright.
  uint8_t no_lethal = 0;
};

class CWeapon {
 public:
  // The weapon-record id of the "M82A1", whose target is never covered from.
  static constexpr int32_t kM82A1 = 22;

  int32_t id = 0;
  const CWeaponRecord* record = nullptr;
  float timers[2] = {0.0f, 0.0f};
};
