/*
 * Runs one particle effect: it owns its emitters, steps them each frame and draws the sprite ones
 * in batches that share a renderer. AddEmitter files each emitter by renderer kind, and
 * BuildBatches then groups the sprite list into runs. RenderItem finds a batch's emitters purely
 * by counting along that list, so the batches must be rebuilt after a sprite emitter is added.
 * Update passes the effect's motion down to the emitters and reports whether any still lives.
 */
#include "effects/particles/particle_effect.h"

#include <algorithm>
#include <cmath>

#include "core/serial/bit_stream.h"
#include "core/math/matrix_ops.h"
#include "effects/particles/particle_emitter.h"
#include "effects/particles/particle_renderer.h"
#include "effects/particles/particle_template.h"
#include "render/render_primitive.h"
#include "render/renderer.h"
#include "render/vorn_camera.h"

namespace {

// An emitter without a template or renderer gets kNone, so AddEmitter keeps it in the main list
// alone: it is updated but not drawn here.
CParticleRenderer::Kind KindOf(const CParticleEmitter* e) {
  const ParticleTemplate* t = e->Template();
  return t != nullptr && t->renderer != nullptr ? t->renderer->GetKind() : CParticleRenderer::kNone;
}

}  // namespace

CParticleEffect::CParticleEffect() {
  SetHidden(true);
  box.halfExtents = {1.0f, 1.0f, 1.0f};
  box.radius = 1.41f;
  box.centreOffset = {0.0f, 0.0f, 0.0f};
}

CParticleEffect::~CParticleEffect() {
  Detach();
  DestroyEmitters();
}

// Only the main list owns emitters. The three lists by kind hold the same pointers, so they are
// cleared without deleting.
void CParticleEffect::DestroyEmitters() {
  for (CParticleEmitter* e : emitters_) delete e;
  emitters_.clear();
  meshEmitters_.clear();
  spriteEmitters_.clear();
  heatEmitters_.clear();
  ReleaseBatches();
}

void CParticleEffect::ReleaseBatches() {
  for (CParticleBatch& batch : batches_)
    if (batch.primitive != nullptr) batch.primitive->Release();
  batches_.clear();
}

int32_t CParticleEffect::RenderItem() {
  spritesDrawn = 0;
  CRenderer* renderer = GetRenderer();
  if (renderer == nullptr) return 0;
  // 1. White tint, world-space vertices.
  const uint32_t saved = renderer->TintColour();
  renderer->SetTintColour(0xFFFFFFFFu);
  const Matrix44 identity = *Mat4Identity();
  renderer->PushMatrixConstants(&identity, 1);
  const VornCamera* camera = ParticleViewCamera();
  const Matrix44 cameraMatrix = camera != nullptr ? camera->world : *Mat4Identity();
  // 2. The batches in order over the sprite emitters.
  size_t first = 0;
  // Batches with counts 2 and 3 cover sprite emitters 0 to 1 and 2 to 4. A batch whose lock fails
  // is skipped, but `first` still moves on, so later batches keep their own emitters.
  for (CParticleBatch& batch : batches_) {
    const size_t end = std::min(spriteEmitters_.size(), first + static_cast<size_t>(batch.emitterCount));
    int32_t total = 0;
    for (size_t i = first; i < end; ++i) total += spriteEmitters_[i]->Count();
    if (batch.primitive == nullptr) batch.primitive = new CRenderPrimitive;
    if (batch.renderer != nullptr && batch.renderer->Lock(*batch.primitive, total)) {
      for (size_t i = first; i < end; ++i) spritesDrawn += batch.renderer->Fill(*spriteEmitters_[i], world, cameraMatrix);
      CMaterial* material = batch.renderer->GetMaterial();
      batch.renderer->Unlock(*batch.primitive);
      renderer->DrawPrimitive(*batch.primitive, material);
    }
    first = end;
  }
  // 3.
  renderer->SetTintColour(saved);
  return spritesDrawn;
}

void CParticleEffect::DrawItem(const DrawEntry&) { RenderItem(); }

void CParticleEffect::AddEmitter(CParticleEmitter* emitter) {
  if (emitter == nullptr) return;
  emitters_.push_back(emitter);
  switch (KindOf(emitter)) {
    case CParticleRenderer::kModel:
      meshEmitters_.push_back(emitter);
      break;
    case CParticleRenderer::kQuad:
      // Inserted at the front, so the sprite emitter added last is drawn first.
      spriteEmitters_.insert(spriteEmitters_.begin(), emitter);
      break;
    case CParticleRenderer::kHeat:
      heatEmitters_.push_back(emitter);
      break;
    default:
      break;
  }
}

void CParticleEffect::BuildBatches() {
  ReleaseBatches();
  for (const CParticleEmitter* e : spriteEmitters_) {
    CParticleRenderer* renderer = e->Template()->renderer;
    // Only neighbours merge, which keeps the drawing order: renderers A, A, B, A give three
    // batches of 2, 1 and 1. The template and renderer can't be null here, as only kQuad emitters
    // enter this list.
    if (batches_.empty() || batches_.back().renderer != renderer) batches_.push_back({0, renderer});
    ++batches_.back().emitterCount;
  }
}

bool CParticleEffect::Update(const Matrix44& camera, float seconds, bool refreshBounds) {
  // 1.
  if (emitters_.empty()) return false;
  // 2.
  UpdateWorldMatrix(true);
  // 3. Behind the camera: the bounding sphere wholly behind its plane.
  bool behind = false;
  if (oneSided) {
    const Vector4 centre = GetWorldCenter();
    const float dx = centre.x - camera.m[12], dy = centre.y - camera.m[13], dz = centre.z - camera.m[14];
    // With a radius of 2, a centre 3 units behind the camera gives -3 < -2 and counts as behind;
    // at 1 unit behind, part of the sphere may still be in view.
    behind = dx * camera.m[0] + dy * camera.m[1] + dz * camera.m[2] < -box.radius;
  }
  // 4. The effect's velocity.
  const Vector3 position = WorldPosition();
  Vector3 velocity{0.0f, 0.0f, 0.0f};
  const Vector3& p0 = previousPosition;
  // A previous position of exactly zero means none is known, so a new effect doesn't appear to
  // have shot there from the origin. Otherwise a move of 0.5 in 0.05 s gives a speed of 10.
  if (p0.x * p0.x + p0.y * p0.y + p0.z * p0.z > 0.0f && seconds > 0.0f) {
    velocity = {(position.x - p0.x) / seconds, (position.y - p0.y) / seconds, (position.z - p0.z) / seconds};
  }
  previousPosition = position;
  // 5.-6.
  ParticleBounds bounds;
  bool alive = false;
  for (CParticleEmitter* e : emitters_) {
    // Overwritten on each update, so a rate set directly on an emitter does not last; set the
    // effect's own.
    e->rate = rate;
    if (e->Update(world, velocity, refreshBounds ? &bounds : nullptr, seconds, behind)) alive = true;
  }
  // 7.
  if (!alive) return false;
  // 8.
  if (refreshBounds) {
    if (bounds.Empty()) {
      box.halfExtents = {0.0f, 0.0f, 0.0f};
      box.radius = 0.0f;
    } else {
      SetLocalBounds(bounds.max, bounds.min);
    }
  }
  return true;
}

void CParticleEffect::SetForceScale(float scale) {
  for (CParticleEmitter* e : emitters_) {
    e->forceMask = 0xFFFFFFFFu;
    e->forceScale = scale;
  }
}

void CParticleEffect::SetForces(uint32_t mask, float scale) {
  for (CParticleEmitter* e : emitters_) {
    e->forceMask = mask;
    e->forceScale = scale;
  }
}

void CParticleEffect::SetSeparation(float strength) {
  for (CParticleEmitter* e : emitters_) e->separation = strength;
}

void CParticleEffect::SetCollisionMode(int32_t mode) {
  // Modes outside 0 to 2 fall back to 0.
  for (CParticleEmitter* e : emitters_) e->collisionMode = mode >= 0 && mode <= 2 ? mode : 0;
}

void CParticleEffect::SetInheritVelocity(float share) {
  for (CParticleEmitter* e : emitters_) e->inheritShare = share;
}

void CParticleEffect::SetEndlessEmission(float period) {
  for (CParticleEmitter* e : emitters_) e->SetEndlessEmission(period);
}

void CParticleEffect::StopEmitting() {
  for (CParticleEmitter* e : emitters_) e->StopChain();
}

void CParticleEffect::StopEmitting(float seconds) {
  for (CParticleEmitter* e : emitters_) e->StopChainAfter(seconds);
}

float CParticleEffect::GetEmissionEnd() const {
  float end = 0.0f;
  for (const CParticleEmitter* e : emitters_) end = std::max(end, e->emissionEnd);
  return end;
}

bool CParticleEffect::SegmentBlocked(const Vector3& a, const Vector3& b, Vector3* point,
                                     Vector3* direction) const {
  // The first emitter in order of adding that blocks the segment answers, which need not be the
  // one nearest to `a`.
  for (const CParticleEmitter* e : emitters_) {
    if (e->SegmentBlocked(a, b, point, direction)) return true;
  }
  return false;
}

// No count or tag is written, so the reading effect must hold the same emitters in the same order.
void CParticleEffect::WriteEmitters(CBitStream& stream) const {
  for (const CParticleEmitter* e : emitters_) e->Write(stream);
}

bool CParticleEffect::ReadEmitters(CBitStream& stream) {
  for (CParticleEmitter* e : emitters_) {
    // A failure leaves the emitters before this one already changed.
    if (!e->Read(stream)) return false;
  }
  return true;
}

// Turns depth into an integer key that grows towards the viewer: z 0.75 gives 0.25 * 2^32 =
// 1073741824, and z of 1 or more gives 0. From z 0.5 down the key stays at 0x80000000.
uint32_t CParticleEffect::DepthKey(float z) {
  float k = 1.0f - z;
  if (!(k > 0.0f)) return 0;  // NaN included
  if (k > 0.9999f) k = 0.9999f;
  const double scaled = std::nearbyint(static_cast<double>(k) * 4294967296.0);
  return scaled >= 2147483648.0 ? 0x80000000u : static_cast<uint32_t>(scaled);
}

float CParticleEffect::DepthOf(const Matrix44& vp) const {
  const Vector3 p = WorldPosition();
  const float* r2 = vp.Row(2);
  const float* r3 = vp.Row(3);
  const float num = r2[0] * p.x + r2[1] * p.y + r2[2] * p.z + r2[3];
  const float den = r3[0] * p.x + r3[1] * p.y + r3[2] * p.z + r3[3];
  // A point in the camera's plane makes the divisor 0; DepthKey accepts the infinity or NaN that
  // results.
  return num / den;
}

int32_t CParticleEffect::CountSpriteParticles() const {
  int32_t n = 0;
  for (const CParticleEmitter* e : spriteEmitters_) n += e->Count();
  return n;
}

int32_t CParticleEffect::CountHeatParticles() const {
  int32_t n = 0;
  for (const CParticleEmitter* e : heatEmitters_) n += e->Count();
  return n;
}

int32_t CParticleEffect::CountParticles() const {
  int32_t n = 0;
  for (const CParticleEmitter* e : emitters_) {
    // Follows each child chain, unlike the sprite and heat counts, which stop at the effect's own
    // emitters.
    for (const CParticleEmitter* c = e; c != nullptr; c = c->Child()) n += c->Count();
  }
  return n;
}

// The emitter added first gives the id for the whole effect.
uint32_t CParticleEffect::TemplateId() const {
  return emitters_.empty() || emitters_[0]->Template() == nullptr ? 0u : emitters_[0]->Template()->id;
}
