#pragma once
// The impact manager: what a shot leaves behind for a moment. For a bullet
// strike it picks the struck surface's particle effect (light or heavy), hit
// sound and bullet-hole decals; it draws tracers, plays the whizz of a
// bullet passing the viewer, lays blood, raises dust where bodies collide,
// keeps the ejected shell cases and body-part bursts, and hosts the two
// effect lists of the level's timed effects (environment_effect.h).
//
// Everything here changes what is seen and heard only: its random draws come
// from the presentation generator of particles and impacts.
#include <cstdint>

#include "core/containers/list.h"
#include "core/math/math_types.h"
#include "effects/environment_effect.h"
#include "effects/impacts/gore.h"
#include "effects/impacts/shell_casing.h"

class CMaterial;
class VornObject;
class CRenderPrimitive;

// The surface ids of the physics layer that impacts read.
inline constexpr int32_t kSurfaceGlass = 3;
inline constexpr int32_t kSurfaceCharacter = 15;
inline constexpr int32_t kSurfaceWater = 16;

struct SurfaceImpact {
  uint32_t effect = 0;  // particle template id, 0 for none
  uint32_t cue = 0;     // sound cue hash, 0 for none
  const char* effectName = nullptr;
  const char* cueName = nullptr;
};

class CImpactManager {
 public:
  static constexpr int32_t kImpactEffects = 26;
  static constexpr int32_t kMarkerPoints = 42;
  static constexpr float kHeavyImpact = 0.1f;

  static CImpactManager& Get();

  // Level start: the marker cylinder and the impact effect table.
  void BuildImpactTable();
  // Level exit: both effect lists, the marker, shell cases and gore go.
  void Teardown();
  void ResetForLevel() { Teardown(); }

  // A shot from `at` (the muzzle) toward `far`: a tracer when asked, the
  // effect at `at` when asked and in view, the birds scared and, for a shot
  // passing the viewer, a whizz. False, doing nothing, for points closer
  // than 0.01.
  bool SpawnImpact(const Vector3& far, const Vector3& at, bool addTracer, uint32_t effectTemplate,
                   bool spawnEffect);
  // A bullet strike at `hit` by a shot from `from`: holes (and now and then a
  // chip), the surface's effect and hit sound.
  void SpawnImpactWithSound(const Vector3& from, const Vector3& hit, int32_t surfaceId, float impactSize,
                            bool playSound);
  // Blood on the wall behind and the ground under a struck body (gore on).
  void PutBloodDecals(const Vector3& position, const Vector3& direction);
  // A body-part burst of a character torn apart.
  void SpawnBodyParts(const Vector3& position);
  // A physics body struck something: its cue, dust and a rumble close by.
  void SpawnCollisionImpact(uint32_t cue, const Vector3& position, float speed, float mass);
  // One shell case from a firing weapon; false without a shell-case model.
  bool EjectShellCase(const Vector3& port, const Matrix44& weapon, const Matrix44& portMatrix, float speed);
  // A launcher's launch effect at a point toward a target (SpawnImpact without
  // a tracer; flag 1 spawns the effect).
  void SpawnEffectToward(uint32_t effect, const Vector3& point, const Vector3& target, int32_t flag);

  // The environment frame update (environment_update.cpp).
  void UpdateEnvironment(float seconds);
  void Update(float seconds) { UpdateEnvironment(seconds); }
  // Just before the level draw: the second effect list and the shell cases.
  void Draw(const VornCamera* camera);
  // Each shell case with the shell-case model, faded by its opacity; the
  // number drawn.
  int32_t DrawShellCases();
  // Inside the level's world pass: blob shadows, the first effect list,
  // flies and gnats.
  void DrawWorldPass(const VornCamera* camera);
  void DrawMarks(const VornCamera* camera);
  void DrawLevelEffects(const VornCamera* camera) { first_effects.DrawAll(camera); }
  // Draws the marker cylinder (a cone frustum when the radii differ) now;
  // colours are 0xAARRGGBB.
  void DrawMarkerCylinder(const Vector3& centre, float bottomRadius, float topRadius, float height,
                          uint32_t bottomColour, uint32_t topColour);
  // The marker's 42 points for the arguments, bottom and top in turn.
  void MarkerPoints(const Vector3& centre, float bottomRadius, float topRadius, float height,
                    Vector3 (&out)[kMarkerPoints]) const;

  // Appends an effect to the first effect list, which owns it from then on.
  void AddEnvironmentEffect(CEnvironmentEffect* effect) { first_effects.PushBack(effect); }

  // The surface table: the effect and cue of a surface id for an impact
  // size; nothing outside 1..16.
  SurfaceImpact LookUpSurface(int32_t surfaceId, float impactSize) const;
  uint32_t ImpactEffect(int32_t index) const {
    return index >= 0 && index < kImpactEffects ? table_[index] : 0;
  }
  bool MarkerBuilt() const { return marker_built_; }

  // What the frame's work came to (the console's report and the log).
  uint32_t shots = 0;
  uint32_t impacts = 0;
  uint32_t tracers = 0;
  uint32_t whizzes = 0;
  uint32_t hit_sounds = 0;
  uint32_t effects_spawned = 0;
  uint32_t directional_hits = 0;
  uint32_t shells = 0;
  uint32_t collision_impacts = 0;
  uint32_t last_collision_cue = 0;
  uint32_t last_collision_dust = 0;
  struct Impact {
    Vector3 from;
    Vector3 point;
    int32_t material;
    float impulse;
    int32_t flag;
  };
  Impact last_impact{};
  CEnvironmentEffectList first_effects;
  CEnvironmentEffectList second_effects;
  // Live shell cases and body-part bursts, oldest first; the lists own them.
  CList<CShellCasing*> shell_cases;
  CList<GoreRecord*> body_parts;
  // Appends a case to the shell-case list, which owns it from then on.
  void AddShellCase(CShellCasing* shell) {
    if (shell != nullptr) shell_cases.PushBack(shell);
  }
  // The level's shell-case model (null when the level has none).
  VornObject* shell_model = nullptr;

 private:
  CImpactManager() = default;
  ~CImpactManager();
  bool InView(const float (&frame)[16]) const;
  void SpawnSurfaceEffect(uint32_t effect, const float (&frame)[16]);

  uint32_t table_[kImpactEffects] = {};
  Vector3 ring_[kMarkerPoints] = {};
  bool marker_built_ = false;
};
