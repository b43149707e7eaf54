#pragma once
// The shared particle renderers as the simulation sees them: one renderer per
// (texture or model hash, orientation, blend) key, reference counted and
// cached, with its kind (model, quad or heat). Templates bind them at
// registration; effects file their emitters by kind and batch consecutive
// sprite emitters that share one. Drawing belongs to the drawing code.
#include <cstdint>

#include "core/math/math_types.h"
#include "render/render_primitive.h"

class CMaterial;
class CParticleEmitter;
class CTexture;
class VornObject;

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

  // The material sprites draw with ("ParticleNormal" for blend 0,
  // "ParticleAdditive" for 1, none for other blends), the shared heat
  // material for the heat renderer, null for models.
  CMaterial* GetMaterial() const;
  // Sprites: opens the primitive for `count` particles (four vertices each,
  // world positions, colours and 16-bit coordinates); false for 0, without
  // a material, or when the lock fails.
  bool Lock(CRenderPrimitive& primitive, int32_t count);
  // Writes the emitter's particles as quads facing the camera (or lying in
  // the effect's axes for orientation 4), never past the locked count;
  // returns the particles written.
  int32_t Fill(const CParticleEmitter& emitter, const Matrix44& effect, const Matrix44& camera);
  void Unlock(CRenderPrimitive& primitive);
  // Models: one instance of the model per particle; the particles drawn.
  int32_t DrawModels(const CParticleEmitter& emitter, const Matrix44& effect);
  VornObject* ModelNode() const { return model_; }
  CTexture* Texture() const { return texture_; }

 private:
  friend CParticleRenderer* AcquireParticleRenderer(Kind kind, uint32_t hash, uint32_t orientation,
                                                    uint32_t blend);
  friend void SweepParticleRendererCaches();
  CParticleRenderer(Kind kind, uint32_t hash, uint32_t orientation, uint32_t blend)
      : kind_(kind), hash_(hash), orientation_(orientation), blend_(blend) {}
  ~CParticleRenderer();
  void CreateResources();
  Kind kind_;
  uint32_t hash_;
  uint32_t orientation_;
  uint32_t blend_;
  int32_t refs_ = 0;
  CMaterial* material_ = nullptr;
  CTexture* texture_ = nullptr;
  VornObject* model_ = nullptr;
  // The open lock: its cursors, the particles it holds and those written.
  RenderItem lock_;
  int32_t capacity_ = 0;
  int32_t written_ = 0;
};

// The largest particle count one sprite lock takes: four vertices each
// within 16-bit indices and the primitive's 17-bit vertex count.
inline constexpr int32_t kMaxSpritesPerLock = 16383;
// The particle colour as drawn: 0xAARRGGBB of the integer parts' low bytes.
uint32_t ParticleColour(const float colour[4]);
// The two half-axes of a sprite: camera-facing (rows 1 and 2 of the camera
// matrix turned by the angle), or for orientation 4 in the effect's axes.
void SpriteAxes(uint32_t orientation, uint16_t angle, float size, const Matrix44& effect, const Matrix44& camera,
                Vector3* a, Vector3* b);

struct VornCamera;
// The camera particles face and sort by: the renderer's current camera, or
// its main camera while no other is current; none without a renderer.
const VornCamera* ParticleViewCamera();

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

// The drawing side of the renderers as the manager's passes call it: the
// model pass (the particles drawn) and the one heat pass of the frame, a fan
// of four triangles per heat particle sampling the screen copy with a
// jitter at its centre.
int32_t DrawModelParticles(const CParticleRenderer& renderer, const CParticleEmitter& emitter,
                           const Matrix44& effectMatrix);
// Opens the heat pass for `total` particles; false (no pass) for 0 or while
// no heat renderer exists.
bool BeginHeatPass(int32_t total);
int32_t FillHeatParticles(const CParticleEmitter& emitter, const Matrix44& effectMatrix,
                          const Matrix44& camera);
void EndHeatPass();
// The shared heat resources (material, primitive, the active heat renderer)
// released and cleared; safe to run again.
void ReleaseHeatResources(int which);
// The run-long jitter table of the heat pass: 256 values in [-8, 8).
const float* HeatJitterTable();
// Heat particles written and heat passes drawn since the start (tests).
int32_t HeatParticlesWritten();
int32_t HeatPassesDrawn();
