#pragma once
// The owner of every particle effect of a running level: the level
// package's templates, the effects spawned by weapons, impacts, explosions
// and scripts, the level's placed effects, and the replicated effects (smoke
// clouds) that block sight and go into the whole-world snapshot.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/math/math_types.h"
#include "effects/particles/particle_template.h"

class CAmbientWind;
class CBitStream;
class CWindSource;
class CParticleEffect;
class PackageImage;
class VornBaseNode;
struct VornCamera;

class CParticleEffectManager {
 public:
  // At most this many replicated effects live at once (the snapshot's
  // 8-bit count).
  static constexpr size_t kMaxReplicated = 255;
  // An effect whose emission ends later than this is endless: once nobody
  // else holds it, it stops emitting.
  static constexpr float kEndlessEmission = 900.0f;
  static constexpr int kPreRunSteps = 300;
  static constexpr float kPreRunStep = 0.033333335f;

  static CParticleEffectManager& Get();

  // Spawning: never null; an id the level does not carry gives an effect
  // without emitters, which ends at its first update. The matrix is 16
  // floats, rows X, Y, Z, translation.
  CParticleEffect* SpawnEffect(uint32_t templateId, const float* matrix);
  CParticleEffect* SpawnEffectAt(uint32_t templateId, const Vector3& position);
  CParticleEffect* SpawnEffectAtWithOwner(uint32_t templateId, VornBaseNode* owner, const Vector3& position);
  // The frame's Y axis along `direction` (shorter than 0.01: identity).
  CParticleEffect* SpawnEffectAlong(uint32_t templateId, const Vector3& position, const Vector3& direction);
  // A replicated effect: identity orientation, emitters replicated. When 255
  // are alive already the effect gets no emitters (alike on every console).
  CParticleEffect* SpawnReplicatedEffect(uint32_t templateId, const Vector3& position);

  // The level package's template section: read into native records, each
  // bound to its renderer and entered under its id (the first record of an
  // id wins). Runs once per level load, before any spawn.
  void RegisterTemplates(const PackageImage& image, uint32_t sectionOffset, int32_t count,
                         const char* packageName);
  const ParticleTemplate* FindTemplate(uint32_t templateId) const;
  // A "PRTC" record: spawned, configured and pre-run for 10 seconds. A
  // record shorter than 88 bytes is refused, naming the level file.
  void CreateLevelEffect(const uint8_t* record, uint32_t length);
  void PlaceParticles(const uint8_t* record, uint32_t length) { CreateLevelEffect(record, length); }
  // The refresh flag of each pre-run update: 300 steps counting 10 seconds
  // down, only the last refreshing the bounds.
  static std::vector<bool> PreRunPlan();
  // Logs the level's templates, stages and placed effects (level start).
  void ReportLevelEffects() const;

  // Once per not-paused frame with the game step.
  void Update(float seconds);
  // Once per drawn frame: the effects with live sprite particles inside the
  // camera's view are queued, keyed by depth, for the sorted draw.
  void QueueEffects(const VornCamera* camera);
  // The level draw's name of the queueing: the renderer's current camera.
  void PrepareForCamera();
  void DrawMeshParticles(const VornCamera* camera);
  void DrawHeatParticles(const VornCamera* camera);
  // The heat particles of every effect, spawned and replicated: the size of
  // this frame's heat pass (0: no pass is drawn).
  int32_t CountHeatParticles() const;

  // True when the segment passes through a particle of a replicated effect.
  bool SegmentBlocked(const Vector4* a, const Vector4* b, Vector4* blocker, Vector4* direction = nullptr);
  bool SegmentBlocked(const Vector3& a, const Vector3& b, Vector3* blocker = nullptr,
                      Vector3* direction = nullptr) const;
  // The drift all forces would give a particle at the point: a probe record
  // at the point, every force applied with scale 1.
  Vector3 GetWindAt(const Vector3& point) const;

  // The force list: the wind sources that push particles, each entry
  // holding one reference. AddForce takes over the caller's reference.
  void AddForce(CWindSource* source);
  const std::vector<CWindSource*>& Forces() const { return forces_; }
  // Releases every force (level teardown, and between application states).
  void ReleaseForces();
  // Releases the forces of one kind mask.
  void ReleaseForcesOfKind(int32_t kindMask);
  // The level wind on the force list (null when there is none).
  CAmbientWind* LevelWind() const;

  // Snapshot passes 4 (write) and 5 (read) carry the replicated effects
  // and then the wind (the level wind's state and the blast sources); other
  // passes do nothing. False when a read is refused (logged).
  bool Serialize(CBitStream& stream, int pass);

  // Releases every effect of the level (emitters destroyed whoever holds an
  // effect), the templates and their renderers; safe to run twice.
  void Reset();
  void ReleaseLevelEffects() { Reset(); }
  // Between application states: the particle pools.
  void ClearLists();
  // The particle-effect manager's run-long resources (0 A, 1 B, 2 C) and
  // template sets; the templates go with Reset.
  void ReleaseSharedResource(int which);
  void FreeTemplateLists(int set);
  // The level wind from the sky's wind values: direction, direction change
  // speed, minimum and maximum speed, gust frequency and gust interval
  // (CAmbientWind::CreateLevelWind).
  CAmbientWind* CreateAmbientWind(const float values[6]);

  // The effects as they stand (console, tests and the drawing code).
  const std::vector<CParticleEffect*>& Spawned() const { return spawned_; }
  const std::vector<CParticleEffect*>& Replicated() const { return replicated_; }
  const std::vector<CParticleEffect*>& Placed() const { return placed_; }
  struct QueuedEffect {
    CParticleEffect* effect;
    uint32_t key;
  };
  // The effects queued this drawn frame, in queueing order.
  const std::vector<QueuedEffect>& Queued() const { return queued_; }
  const ParticleTemplateSet& Templates() const { return templates_; }
  int32_t TemplateCount() const { return static_cast<int32_t>(templates_.templates.size()); }
  int32_t StageCount() const { return static_cast<int32_t>(templates_.stages.size()); }
  uint32_t BoundsIndex() const { return boundsIndex_; }
  uint32_t SetBoundsIndex(uint32_t index) { return boundsIndex_ = index; }
  // Model and heat particles handed to their renderers by the last draws.
  int32_t meshParticlesDrawn = 0;
  int32_t heatParticlesDrawn = 0;

 private:
  CParticleEffectManager() = default;
  CParticleEffect* Spawn(uint32_t templateId, const Matrix44& matrix, bool replicated);
  void ReleaseAll();
  void WriteReplicated(CBitStream& stream) const;
  bool ReadReplicated(CBitStream& stream);
  void UpdateList(std::vector<CParticleEffect*>& list, const Matrix44& camera, float seconds,
                  bool replicated);
  static void ReleaseEffect(CParticleEffect* effect);

  uint32_t boundsIndex_ = 0;
  std::vector<CParticleEffect*> spawned_;
  std::vector<CParticleEffect*> replicated_;
  std::vector<CParticleEffect*> placed_;
  std::vector<CWindSource*> forces_;
  std::vector<QueuedEffect> queued_;
  ParticleTemplateSet templates_;
  std::unordered_map<uint32_t, const ParticleTemplate*> map_;
  bool replicatedFullLogged_ = false;
  std::string levelName_;
  int32_t placedCount_ = 0;
};
