#pragma once
// A running particle effect: a scene node (hidden from the generic scene
// walk) placed by its local matrix or attached under a moving object, owning
// one emitter per template record of its effect. The manager creates,
// updates and drops effects; holders that keep one take a reference and tune
// it through the setters.
#include <cstdint>
#include <vector>

#include "core/math/math_types.h"
#include "render/scene_node.h"

class CBitStream;
class CParticleEmitter;
class CParticleRenderer;
class CRenderPrimitive;
struct ParticleBounds;

// Consecutive sprite emitters that share one renderer are drawn as one batch.
struct CParticleBatch {
  int32_t emitterCount = 0;
  CParticleRenderer* renderer = nullptr;
  // The batch's geometry, made on its first draw and released with it.
  CRenderPrimitive* primitive = nullptr;
};

class CParticleEffect : public VornObject {
 public:
  CParticleEffect();
  ~CParticleEffect() override;

  // Appends an emitter (the effect owns it) and files it by its renderer's
  // kind: model emitters appended, sprite emitters inserted at the front,
  // heat emitters appended. Of a parent-child pair the parent is drawn.
  void AddEmitter(CParticleEmitter* emitter);
  // Builds the batches over the sprite emitters, once all are added.
  void BuildBatches();
  // The sorted draw's call: each batch's sprites locked, filled from its
  // emitters and drawn with its renderer's material, in world space under
  // a white tint; returns the particles drawn.
  int32_t RenderItem();
  void DrawItem(const DrawEntry& item) override;
  // Sprite particles drawn by the last RenderItem.
  int32_t spritesDrawn = 0;
  // One step: true while any emitter is alive. `camera` is the camera's world
  // matrix (row 0 its view direction, row 3 its position).
  bool Update(const Matrix44& camera, float seconds, bool refreshBounds);
  // Deletes every emitter (their particles go back to their pools); the
  // effect then ends at its next update.
  void DestroyEmitters();

  // Setters of the top-level emitters (children keep their own values).
  void SetForceScale(float scale);
  void SetForces(uint32_t mask, float scale);
  void SetSeparation(float strength);
  // Modes other than 0 (none), 1 (ground plane) and 2 (world) mean none.
  void SetCollisionMode(int32_t mode);
  void SetInheritVelocity(float share);
  // Endless emission at `period` seconds on every top-level emitter.
  void SetEndlessEmission(float period);
  void StopEmitting();
  // Stops emission `seconds` of emitter time from now (at once for 0 or
  // less): what has gone out lives on.
  void StopEmitting(float seconds);
  // The largest emission end of the top-level emitters; 0 when none is above.
  float GetEmissionEnd() const;
  bool SegmentBlocked(const Vector3& a, const Vector3& b, Vector3* point, Vector3* direction) const;
  void WriteEmitters(CBitStream& stream) const;
  bool ReadEmitters(CBitStream& stream);

  // The depth key of the sorted draw list for a view-projection (rows as
  // the renderer keeps them): k = 1 - z clamped to [0, 0.9999], k x 2^32
  // rounded, at most 0x80000000; NaN gives 0.
  static uint32_t DepthKey(float z);
  float DepthOf(const Matrix44& viewProjection) const;
  // Live particles of the sprite, model and heat emitters.
  int32_t CountSpriteParticles() const;
  int32_t CountHeatParticles() const;
  int32_t CountParticles() const;

  const std::vector<CParticleEmitter*>& Emitters() const { return emitters_; }
  const std::vector<CParticleEmitter*>& MeshEmitters() const { return meshEmitters_; }
  const std::vector<CParticleEmitter*>& SpriteEmitters() const { return spriteEmitters_; }
  const std::vector<CParticleEmitter*>& HeatEmitters() const { return heatEmitters_; }
  const std::vector<CParticleBatch>& Batches() const { return batches_; }
  Vector3 WorldPosition() const { return {world.m[12], world.m[13], world.m[14]}; }
  uint32_t TemplateId() const;

  float rate = 1.0f;
  bool ownerUpdated = false;
  bool oneSided = false;
  Vector3 previousPosition{0.0f, 0.0f, 0.0f};

 private:
  void ReleaseBatches();
  std::vector<CParticleEmitter*> emitters_;
  std::vector<CParticleEmitter*> meshEmitters_;
  std::vector<CParticleEmitter*> spriteEmitters_;
  std::vector<CParticleEmitter*> heatEmitters_;
  std::vector<CParticleBatch> batches_;
};
