#pragma once
// The shots of weapons (weapon_firing.cpp) and the lethal hits on soldiers
// (impact_damage.cpp). The weapons' own firing operations are CWeapon's
// (weapon.h).
#include <cstdint>

#include "core/math/math_types.h"

class CAISoldier;
class CGameObject;
class CWeapon;

// Moves the end point of a shot within its spread (nothing for a spread of 0
// or less): a point of a half disc around the end, of radius up to
// |end - start| x spread x 0.0075, with 10 added to the spread when the shot
// passes through smoke. Two draws of generator 3.
void ApplyBulletSpread(const Vector3& start, Vector3* end, float spread);
// A hit-scan shot from start to end against the physics world: the struck
// object's bodies wake, its game object (other than `excluded`) takes the
// damage at the hit point, the impact spawns and a moving body is pushed.
// False, and nothing happens, when the ray hits nothing; the hit point goes
// to `hit_out` and the game object that took the damage (null for none) to
// `struck_out` when given.
bool TraceBullet(const Vector3& start, const Vector3& end, int32_t damage, float impulse, CGameObject* excluded,
                 int32_t flag, Vector3* hit_out, CGameObject** struck_out = nullptr);

// The wound level and hit location a lethal hit gave.
struct ImpactDamageResult {
  int32_t wound_level = 0;
  int32_t hit_location = 0;
};
// A lethal hit on an AI soldier whose second flag word has bit 1 set: the
// wound level (2 for a soldier of a slow-death side, else 4) and a hit
// location, the soldier's health state from them, and the blood at the hit
// bone. Nothing for a soldier without that bit.
void ApplyImpactDamage(CAISoldier* victim, CGameObject* attacker_core, CWeapon* attacker_weapon, uint32_t flags,
                       ImpactDamageResult* out, int32_t cause);
// Where a hit location (0 to 8) lies on the victim: the world position of its
// bone in the character's bone table, else the character's chest (a unit
// above its position), else `fallback`.
Vector3 HitLocationPoint(const CAISoldier* victim, int32_t location, const Vector3& fallback);
