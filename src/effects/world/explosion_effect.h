#pragma once
// Explosions: a timed effect in the first effect list that plays its parts
// over its first updates (particles, scorch, blast wind, sound, damage to
// objects and soldiers, camera shake; the gibbing on the second update) and
// pushes physics bodies until it has lasted half a second.
//
// The explosion kinds (0 to 12, 10 not a kind) fill the effect's fields at
// the spawn (CEffectsManager::SpawnExplosion, explosions.cpp). The parts
// that change the game (damage, push) draw no random numbers and run in
// float32 on the game step.
#include <cstdint>

#include "core/math/math_types.h"
#include "effects/environment_effect.h"

class CBitStream;
class CGameObject;

// The part mask.
namespace explosion_part {
inline constexpr uint32_t kParticles = 0x001;
inline constexpr uint32_t kWind = 0x002;
inline constexpr uint32_t kDecal = 0x004;
inline constexpr uint32_t kSound = 0x008;
inline constexpr uint32_t kPush = 0x010;
inline constexpr uint32_t kSoldiers = 0x020;
inline constexpr uint32_t kObjects = 0x040;
inline constexpr uint32_t kShake = 0x100;
inline constexpr uint32_t kAll = 0xFFFFFFFFu;
}  // namespace explosion_part

// One row of the kinds table.
struct ExplosionKind {
  bool callers_direction;  // false: the direction is (0, -1, 0)
  float radius;
  const char* effect_name;  // null: no particles
  const char* sound_name;   // null: no sound
  uint32_t damage_mask;
  int32_t damage_class;
  float wind_scale;
  float push_strength;
  float object_damage_scale;
  float shake_range_scale;
  bool raised_sight_start;
  bool close_blast_skips_sight;
};
inline constexpr uint32_t kExplosionKindCount = 13;
// The row of a kind; null for kind 10 and for any value outside 0 to 12
// (taken unsigned).
const ExplosionKind* FindExplosionKind(int32_t kind);

// The squared distance of two points in the ground plane (x and z): the
// soldier blast and the gibbing ignore height.
float ExplosionGroundDistanceSquared(const Vector3& a, const Vector3& b);
// The camera shake at a squared distance from the centre within the range:
// 1 - distance / range, or 1 anywhere within it when the blast struck the
// player's own vehicle. False, and no shake, beyond the range or for a range
// of 0 or less.
bool ExplosionShakeStrength(float distance_squared, float range, bool own_vehicle, float* strength);

// The soldier blast's verdict for one soldier, from the ground-plane
// distance fraction f (distance / radius) and the kind's falloff scale.
struct ExplosionSoldierHit {
  bool in_radius = false;   // d2 <= R2
  bool needs_sight = true;  // the sight line is tested
  uint32_t flags = 0;       // 9 always counted, 8 counted by the hit's kind
};
ExplosionSoldierHit ExplosionSoldierVerdict(float ground_distance_squared, float radius, float falloff_scale,
                                            bool close_blast_skips_sight);
// The damage to an object volume whose nearest face lies `outside` metres
// from the explosion, within the reach R: (1 - o / R) x scale x 100, clamped
// to 1 .. scale x 100, truncated.
int32_t ExplosionObjectDamage(float outside, float reach, float object_damage_scale);

// The blast's light of a second at `at` (none for the plain push kind), for
// a new explosion (age 0) and for one read from a snapshot (its age); none
// once the age has reached the light's second.
void AddExplosionLight(int32_t kind, const Vector3& at, float age);
// The outside distance of a point given in a volume's axes: the largest
// amount by which an axis component leaves the half extents; 0 inside.
float ExplosionOutsideDistance(const Vector3& local, const Vector3& half_extents);
// The push on a body: (5 m + (R - sqrt(e)) / R x 150 x strength) x s^3,
// with e clamped to at least 0 (the caller skips e > R2).
float ExplosionPushForce(float mass, float e, float reach, float push_strength, float s);

class CExplosionEffect : public CEnvironmentEffect {
 public:
  explicit CExplosionEffect(const Vector3& at);
  bool Update(float seconds) override;

  // Counts of what the first update did, for the log and the tests.
  struct Outcome {
    int32_t soldiers_in_radius = 0;
    int32_t soldiers_hit = 0;
    int32_t objects_damaged = 0;
    int32_t bodies_pushed = 0;
    bool own_vehicle = false;
  };
  const Outcome& Result() const { return outcome; }

  // The live explosions of the level's effect list in the whole-world
  // snapshot (passes 4 and 5): a count in 8 bits, then each explosion's
  // fields, its instigator as an object reference. The read replaces the
  // list's explosions; a share cut short, a value that is not finite or a
  // kind outside the table refuses it with a message.
  static void WriteLive(CBitStream& stream);
  static bool ReadLive(CBitStream& stream);

  float age = 0.0f;
  float duration = 0.5f;
  int32_t update_count = 0;
  int32_t kind = 0;
  Vector3 position;
  Vector3 direction{0.0f, -1.0f, 0.0f};
  float radius = 5.0f;
  uint32_t parts = 0;
  uint32_t effect_name = 0;
  int32_t decal_kind = -1;
  uint32_t sound_cue = 0;
  uint32_t damage_mask = 1;
  int32_t damage_class = 7;
  // The unit credited with the explosion, by object id (0 for none): the
  // unit may go before the effect does.
  uint32_t instigator_id = 0;
  bool raised_sight_start = true;
  bool close_blast_skips_sight = true;
  float blast_wind_scale = 1.0f;
  float push_strength = 1.0f;
  float falloff_scale = 1.0f;
  float object_damage_scale = 1.0f;
  float reach_scale = 0.5f;
  float shake_range_scale = 1.0f;

 private:
  CGameObject* Instigator() const;
  void SpawnParticles();
  void PutScorch();
  void PlaySound();
  bool DamageObjects();
  void BlastSoldiers();
  void ShakeCamera(bool own_vehicle);
  void Gib();
  void PushBodies(float seconds, float s);
  Outcome outcome;
};
