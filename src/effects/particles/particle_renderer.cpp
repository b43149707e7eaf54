#include "effects/particles/particle_renderer.h"

#include <vector>

#include "core/debug/stand_in.h"
#include "core/math/math_types.h"
#include "effects/particles/particle_emitter.h"
#include "effects/particles/particle_template.h"

namespace {

// Run-long caches on the runtime heap: renderers hold no engine memory.
std::vector<CParticleRenderer*>& Cache() {
  static std::vector<CParticleRenderer*> cache;
  return cache;
}

}  // namespace

void CParticleRenderer::Release() {
  if (refs_ > 0) --refs_;
}

CParticleRenderer* AcquireParticleRenderer(CParticleRenderer::Kind kind, uint32_t hash, uint32_t orientation,
                                           uint32_t blend) {
  if (hash == kHeatTextureHash) {
    kind = CParticleRenderer::kHeat;
    orientation = 0;
    blend = 0;
  }
  for (CParticleRenderer* r : Cache()) {
    if (r->kind_ == kind && r->hash_ == hash && r->orientation_ == orientation && r->blend_ == blend) {
      r->AddRef();
      return r;
    }
  }
  auto* renderer = new CParticleRenderer(kind, hash, orientation, blend);
  renderer->AddRef();
  Cache().push_back(renderer);
  return renderer;
}

CParticleRenderer* AcquireMeshRenderer(uint32_t hash, uint32_t orientation, uint32_t blend) {
  return AcquireParticleRenderer(CParticleRenderer::kModel, hash, orientation, blend);
}

CParticleRenderer* AcquireQuadRenderer(uint32_t hash, uint32_t orientation, uint32_t blend) {
  return AcquireParticleRenderer(CParticleRenderer::kQuad, hash, orientation, blend);
}

void SweepParticleRendererCaches() {
  std::vector<CParticleRenderer*>& cache = Cache();
  size_t kept = 0;
  for (CParticleRenderer* r : cache) {
    if (r->refs_ > 0) {
      cache[kept++] = r;
    } else {
      delete r;
    }
  }
  cache.resize(kept);
}

int32_t ParticleRendererCount() { return static_cast<int32_t>(Cache().size()); }

int32_t DrawModelParticles(const CParticleRenderer&, const CParticleEmitter& emitter, const Matrix44&) {
  NoteStandIn("DrawModelParticles");
  return emitter.Count();
}

bool BeginHeatPass(int32_t total) {
  if (total <= 0) return false;
  for (const CParticleRenderer* r : Cache()) {
    if (r->GetKind() == CParticleRenderer::kHeat) {
      NoteStandIn("BeginHeatPass");
      return true;
    }
  }
  return false;
}

int32_t FillHeatParticles(const CParticleEmitter& emitter, const Matrix44&, const Matrix44&) {
  return emitter.Count();
}

void EndHeatPass() {}
