#pragma once
// Effects and environment as the game flow sees them: the managers built at
// start-up, their per-frame updates and draws, and their releases at the end
// of a level and between application states.
#include <cstdint>
#include <vector>

#include "core/math/math_types.h"
#include "effects/ambient/environment_emitter_record.h"
#include "effects/environment_effect.h"
#include "effects/impacts/decal_manager.h"
#include "effects/impacts/impact_manager.h"
#include "effects/particles/particle_effect.h"
#include "effects/particles/particle_effect_manager.h"
#include "effects/particles/particle_pool.h"
#include "effects/sky/particle_storm.h"
#include "effects/sky/screen_bloom.h"
#include "effects/sky/sky.h"

class CBitStream;
class CGameObject;

struct VornCamera;

void ReleaseEffectTemplatesA();
void ReleaseEffectTemplatesB();

class CEffectsManager {
 public:
  static CEffectsManager& Get();
  // The effects clock (effects_clock.cpp): adds the game step to the
  // elapsed time and keeps it as the last step.
  bool Update(float step_seconds);
  // Sets the elapsed time back to 0 (the cameras).
  void ResetClock() { elapsed = 0.0f; }
  // The unit the player controls, by unit id (0 for none); cleared at each
  // level start, so nothing points at a unit of another level.
  void SetFocusUnit(uint32_t unit_id) { focus_unit = unit_id; }
  // Level start: the active flag and the focus unit are cleared.
  void StartLevel();
  float elapsed = 0.0f;
  float last_step = 0.0f;
  uint32_t focus_unit = 0;
  // Frees every entry of the manager's list.
  void FreeAll();
  // An "EMT2" record: the effect its type names (bird emitters, gnat and
  // fly sources, the tumbleweed, ...). A record too short for its fields is
  // refused with a warning naming the level file and the record's offset;
  // an unknown type creates nothing.
  void CreateEnvironmentEmitter(const uint8_t* record, uint32_t length, const char* level = "",
                                uint32_t offset = 0);
  void PlaceEmitter(const uint8_t* record, uint32_t length) { CreateEnvironmentEmitter(record, length); }
  // The level's accepted records, in the order they came.
  std::vector<EnvironmentEmitterRecord> emitters;
  uint32_t entries = 0;
  uint8_t flags[2] = {0, 0};

  // An explosion of a kind (0 to 12) at a point, credited to `instigator`
  // (a unit; may be null), playing the parts of `part_mask`, toward the
  // direction (dx, dy, dz) for the kinds that take the caller's; the two
  // overrides (name hashes, 0 for none) replace the kind's particle effect
  // and sound cue (world/explosions.cpp). False, and nothing made, for a
  // kind outside the table.
  bool SpawnExplosion(uint32_t part_mask, const Vector3& position, int32_t kind, CGameObject* instigator,
                      float dx, float dy, float dz, uint32_t effect_override, uint32_t sound_override);
  // Explosions made since the program started.
  uint32_t explosions_spawned = 0;

 private:
  CEffectsManager() = default;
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

// The camera lens overlay the game frame draws every frame: the prop
// camera's lens effects (CPropCamera::DrawLensEffects) under their old name.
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
