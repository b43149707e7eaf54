#pragma once
// Effects and environment as the game flow sees them: the managers built at
// start-up, their per-frame updates and draws, and their releases at the end
// of a level and between application states.
#include <cstdint>
#include <vector>

#include "core/math/math_types.h"
#include "effects/environment_effect.h"
#include "effects/particles/particle_effect.h"
#include "effects/particles/particle_effect_manager.h"
#include "effects/particles/particle_pool.h"
#include "effects/sky/sky.h"

class CBitStream;
class CGameObject;

struct VornCamera;

void ReleaseEffectTemplatesA();
void ReleaseEffectTemplatesB();

class CEffectsManager {
 public:
  static CEffectsManager& Get();
  void Update(float step_seconds);
  // Frees every entry of the manager's list.
  void FreeAll();
  // An "EMT2" record: an environment emitter.
  void CreateEnvironmentEmitter(const uint8_t* record, uint32_t length);
  void PlaceEmitter(const uint8_t* record, uint32_t length) { CreateEnvironmentEmitter(record, length); }
  std::vector<std::vector<uint8_t>> emitters;
  uint32_t entries = 0;
  uint8_t flags[2] = {0, 0};

  // An explosion of a type at a point toward a direction, caused by
  // `source` (may be null), with the parts of `part_flags` (-1 all parts)
  // (explosions.cpp). Until explosions are built the manager keeps what it
  // is given, newest last.
  struct Explosion {
    int32_t type;
    Vector3 position;
    Vector3 direction;
    CGameObject* source;  // not counted: compare only
    int32_t part_flags;
  };
  void SpawnExplosion(int32_t type, const Vector3& position, const Vector3& direction, CGameObject* source,
                      int32_t arg_a, int32_t arg_b, int32_t part_flags);
  std::vector<Explosion> explosions;
  uint32_t explosions_spawned = 0;

 private:
  CEffectsManager() = default;
};

class CScreenBloom {
 public:
  static CScreenBloom& Get();
  void ReleaseMaterial();
  // Level start: the bloom quads and material, once per level.
  void Init();
  bool IsEnabled() const { return enabled; }
  // The screen-bloom pass of the level draw.
  void Apply();
  bool enabled = false;

 private:
  CScreenBloom() = default;
};

class CParticleStorm {
 public:
  static CParticleStorm& Get();
  void Update(float step_seconds);
  void Draw(const VornCamera* camera);

 private:
  CParticleStorm() = default;
};

class CDecalManager {
 public:
  static CDecalManager& Get();
  // Allocates the decal manager's state (start-up).
  void CreateShader();
  void Create() { CreateShader(); }
  // Level start: the decal lists.
  void Init();
  // Releases the decal buffers.
  void Release();
  void ReleaseBuffers() { Release(); }
  // The world pass: each decal buffer that exists takes its step.
  void UpdateBuffers(float step_seconds);
  bool created = false;

 private:
  CDecalManager() = default;
};

class CEnvironment {
 public:
  static CEnvironment& Get();

 private:
  CEnvironment() = default;
};

class CSkyShader {
 public:
  static CSkyShader& Get();

 private:
  CSkyShader() = default;
};

class CImpactManager {
 public:
  static CImpactManager& Get();
  // The environment frame update; among its steps the update pass of the two
  // effect lists (first, then second).
  void UpdateEnvironment(float step_seconds);
  void Update(float step_seconds) { UpdateEnvironment(step_seconds); }
  // Draws the second effect list (just before the level draw).
  void Draw(const VornCamera* camera);
  // The level draw's step: draws the first effect list.
  void DrawLevelEffects(const VornCamera* camera);
  // The level draw's impact marks (and the blob shadows with them).
  void DrawMarks(const VornCamera* camera);
  // Level exit: destroys the effects of the first list, then the second's.
  void Teardown();
  void ResetForLevel() { Teardown(); }
  // Level start: the impact table over the level's materials.
  void BuildImpactTable();
  // Appends an effect to the first effect list, which owns it from then on.
  void AddEnvironmentEffect(CEnvironmentEffect* effect) { first_effects.PushBack(effect); }
  // A collision sound and its dust at a contact point: the cue's name hash,
  // the contact's separating speed and the mass of the moving bodies.
  void SpawnCollisionImpact(uint32_t cue, const Vector3& point, float speed, float mass);
  // The firing code's effects (impact_spawns.cpp): a shot from the muzzle to
  // its end with the muzzle flash, the tracer flag and whether the muzzle
  // light is lit; an impact with the surface's sound; a case ejected at the
  // weapon's "shell" node; a blood hit along a direction. Until impacts are
  // built the manager keeps what it is given.
  void SpawnShot(const Vector3& muzzle, const Vector3& end, uint32_t muzzle_effect, bool tracer, bool lit);
  void SpawnImpact(const Vector3& from, const Vector3& point, int32_t material, float impulse, int32_t flag);
  void EjectShell(const Vector3& position, const Matrix44& muzzle, const Matrix44& node, float scale);
  void SpawnDirectionalHit(const Vector3& from, const Vector3& point, const Vector3& direction);
  // An effect at a point toward a target (a launcher's launch effect).
  void SpawnEffectToward(uint32_t effect, const Vector3& point, const Vector3& target, int32_t flag);
  struct Shot {
    Vector3 muzzle;
    Vector3 end;
    uint32_t muzzle_effect;
    bool tracer;
    bool lit;
  };
  struct Impact {
    Vector3 from;
    Vector3 point;
    int32_t material;
    float impulse;
    int32_t flag;
  };
  uint32_t shots = 0;
  uint32_t impacts = 0;
  uint32_t shells = 0;
  uint32_t directional_hits = 0;
  uint32_t launch_effects = 0;
  Shot last_shot{};
  Impact last_impact{};
  uint32_t live = 0;
  uint32_t collision_impacts = 0;
  uint32_t last_collision_cue = 0;
  CEnvironmentEffectList first_effects;
  CEnvironmentEffectList second_effects;

 private:
  CImpactManager() = default;
};

class CCameraLensFX {
 public:
  static CCameraLensFX& Get();
  void Draw(const VornCamera* camera);

 private:
  CCameraLensFX() = default;
};

// The ambient wind's two arrays of wind sources and its two shared resources.
enum class WindSourceArray { kFirst, kSecond };
void ReleaseWindSources(WindSourceArray which);
void ReleaseWindResources();
// Frees the effect-instance tables.
void ReleaseEffectInstances();

struct SettingsSlot;
// The effects' work on a slot of the effect settings table: applies the
// slot's settings object.
void ApplySettingsSlot(SettingsSlot& slot);
// The effects word that goes with the settings table; its clear resets it.
extern uint32_t EffectsSettingsWord;
