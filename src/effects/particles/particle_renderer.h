#pragma once
// The shared particle renderers as the simulation sees them: one renderer per
// (texture or model hash, orientation, blend) key, reference counted and
// cached, with its kind (model, quad or heat). Templates bind them at
// registration; effects file their emitters by kind and batch consecutive
// sprite emitters that share one. Drawing belongs to the drawing code.
#include <cstdint>

#include "core/math/math_types.h"

class CParticleRenderer {
 public:
  enum Kind : int32_t { kNone = 0, kModel = 1, kQuad = 2, kHeat = 3 };

  Kind GetKind() const { return kind_; }
  uint32_t Hash() const { return hash_; }
  uint32_t Orientation() const { return orientation_; }
  uint32_t Blend() const { return blend_; }
  int32_t RefCount() const { return refs_; }
  void AddRef() { ++refs_; }
  // Drops one reference; the cache sweep deletes renderers nobody holds.
  void Release();

 private:
  friend CParticleRenderer* AcquireParticleRenderer(Kind kind, uint32_t hash, uint32_t orientation,
                                                    uint32_t blend);
  friend void SweepParticleRendererCaches();
  CParticleRenderer(Kind kind, uint32_t hash, uint32_t orientation, uint32_t blend)
      : kind_(kind), hash_(hash), orientation_(orientation), blend_(blend) {}
  Kind kind_;
  uint32_t hash_;
  uint32_t orientation_;
  uint32_t blend_;
  int32_t refs_ = 0;
};

// The cached renderer of a key, one reference taken for the caller. The hash
// of "heat" gives the shared heat renderer whatever the other two values.
CParticleRenderer* AcquireParticleRenderer(CParticleRenderer::Kind kind, uint32_t hash, uint32_t orientation,
                                           uint32_t blend);
CParticleRenderer* AcquireMeshRenderer(uint32_t hash, uint32_t orientation, uint32_t blend);
CParticleRenderer* AcquireQuadRenderer(uint32_t hash, uint32_t orientation, uint32_t blend);
// Deletes every cached renderer that no reference holds (level teardown).
void SweepParticleRendererCaches();
// Renderers in the caches (tests).
int32_t ParticleRendererCount();

class CParticleEmitter;

// The drawing side of the renderers as the manager's passes call it. Until
// the particles are drawn these hand over nothing and answer how many
// particles they were given.
int32_t DrawModelParticles(const CParticleRenderer& renderer, const CParticleEmitter& emitter,
                           const Matrix44& effectMatrix);
// Opens the heat pass for `total` particles; false (no pass) for 0 or while
// no heat renderer exists.
bool BeginHeatPass(int32_t total);
int32_t FillHeatParticles(const CParticleEmitter& emitter, const Matrix44& effectMatrix,
                          const Matrix44& camera);
void EndHeatPass();
