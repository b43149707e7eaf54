#include "effects/effects_services.h"

#include <algorithm>
#include <cmath>

#include "cinematics/camera_system.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/math/vector3_arith.h"
#include "core/text/crc_string.h"
#include "effects/ambient/ambient_debris.h"
#include "effects/ambient/ambient_wind.h"
#include "effects/ambient/distant_bird_flock.h"
#include "effects/ambient/bird_emitter.h"
#include "effects/ambient/insects.h"
#include "effects/ambient/tumbleweed.h"
#include "effects/impacts/impact_manager.h"
#include "effects/particles/particle_renderer.h"
#include "foundation/level/package_format.h"

CAmbientWind* CParticleEffectManager::CreateAmbientWind(const float values[6]) {
  TraceCall("CParticleEffectManager::CreateAmbientWind");
  return CAmbientWind::CreateLevelWind(*this, values[0], values[1], values[2], values[3], values[4], values[5]);
}
void CParticleEffectManager::ReleaseSharedResource(int which) {
  static const char* const kNames[3] = {"CParticleEffectManager::ReleaseSharedResourceA",
                                        "CParticleEffectManager::ReleaseSharedResourceB",
                                        "CParticleEffectManager::ReleaseSharedResourceC"};
  if (which < 0 || which >= 3) return;
  TraceCall(kNames[which]);
  // A the heat material, B the heat primitive, C the active heat renderer.
  ReleaseHeatResources(which);
}
void CParticleEffectManager::FreeTemplateLists(int set) {
  TraceCall(set == 0 ? "CParticleEffectManager::FreeTemplateListsA" : "CParticleEffectManager::FreeTemplateListsB");
  // The renderer caches that no template holds any more.
  SweepParticleRendererCaches();
}
void ReleaseEffectTemplatesA() {
  TraceCall("ReleaseEffectTemplatesA");
  SweepParticleRendererCaches();
}
void ReleaseEffectTemplatesB() {
  TraceCall("ReleaseEffectTemplatesB");
  SweepParticleRendererCaches();
}

CEffectsManager& CEffectsManager::Get() {
  static CEffectsManager manager;
  return manager;
}
void CEffectsManager::FreeAll() {
  TraceCall("CEffectsManager::FreeAll");
  // The manager's own list: the environment-emitter records, memory and
  // all. Explosions live in the impact manager's first effect list.
  entries = 0;
  std::vector<EnvironmentEmitterRecord>().swap(emitters);
}
void CEffectsManager::CreateEnvironmentEmitter(const uint8_t* record, uint32_t length, const char* level,
                                              uint32_t offset) {
  TraceCall("CEffectsManager::CreateEnvironmentEmitter");
  EnvironmentEmitterRecord r;
  if (!ParseEnvironmentEmitterRecord(record, length, r)) {
    LOG_WARN("effects", "%s: environment emitter record at offset %u refused: %u bytes, %u needed", level, offset,
             length, EnvironmentEmitterRecord::kBytes);
    return;
  }
  emitters.push_back(r);
  ++entries;
  Matrix44 placement;
  r.Placement(placement.m);
  // A box whose half extents are not finite and at least 0 holds nothing.
  const bool extents_sound = vec3::IsFinite(r.half_extents) && r.half_extents.x >= 0.0f &&
                             r.half_extents.y >= 0.0f && r.half_extents.z >= 0.0f;
  const auto RefuseExtents = [&] {
    LOG_WARN("effects", "%s: environment emitter record at offset %u refused: its half extents are not sound", level,
             offset);
  };
  switch (r.type) {
    case CrcStringConst("Buzzards"):
    case CrcStringConst("Ravens"):
    case CrcStringConst("Chickens"):
    case CrcStringConst("Rats"):
      if (!extents_sound) return RefuseExtents();
      CBirdEmitter::Create(placement, r.half_extents, r.type, r.flag);
      return;
    case CrcStringConst("Gnats"):
    case CrcStringConst("Flies"): {
      if (!extents_sound) return RefuseExtents();
      // No more than the live insects a kind may have; a negative or
      // non-finite interval spawns as fast as an interval of 0.
      const int32_t maximum = std::clamp(r.count, 0, kMaxInsects);
      const float interval = std::isfinite(r.interval) && r.interval > 0.0f ? r.interval : 0.0f;
      if (r.type == CrcStringConst("Gnats"))
        CGnat::CreateSource(placement, r.half_extents, maximum, interval);
      else
        CFly::CreateSource(placement, r.half_extents, maximum, interval, 0.0f);
      return;
    }
    case CrcStringConst("Tumble Weed"): {
      // The tumbleweed emitter goes into the first effect list, which
      // updates it every frame and deletes it with the level.
      CTumbleweedEmitter* emitter = CTumbleweedEmitter::Create(record, length);
      if (emitter == nullptr) {
        LOG_WARN("effects", "a \"Tumble Weed\" emitter record of %u bytes is too short (%u)", length,
                 CTumbleweedEmitter::kRecordBytes);
        return;
      }
      CImpactManager::Get().AddEnvironmentEffect(emitter);
      return;
    }
    case CrcStringConst("Distant Birds"):
      // The flock goes into the first effect list, which updates it every
      // frame and deletes it with the level.
      CImpactManager::Get().AddEnvironmentEffect(new CDistantBirdFlock(r));
      return;
    case CrcStringConst("Paper"):
    case CrcStringConst("Leaf"): {
      // Paper and leaves live in the second effect list; a record whose
      // names give no model (or whose pieces cannot be had) makes none.
      CAmbientDebris* debris = nullptr;
      bool made = false;
      if (r.type == CrcStringConst("Paper")) {
        auto* paper = new CAmbientPaper;
        made = paper->Init(r);
        debris = paper;
      } else {
        auto* leaves = new CAmbientLeaves;
        made = leaves->Init(r);
        debris = leaves;
      }
      if (!made) {
        LOG_WARN("effects", "%s: environment emitter record at offset %u makes no %s: no model of \"%s\" loads",
                 level, offset, r.type == CrcStringConst("Paper") ? "paper" : "leaves", r.text.c_str());
        delete debris;
        return;
      }
      CImpactManager::Get().second_effects.PushBack(debris);
      return;
    }
    default: return;
  }
}

CEnvironment& CEnvironment::Get() {
  static CEnvironment environment;
  return environment;
}

CSkyShader& CSkyShader::Get() {
  static CSkyShader shader;
  return shader;
}

CCameraLensFX& CCameraLensFX::Get() {
  static CCameraLensFX fx;
  return fx;
}
void CCameraLensFX::Draw(const VornCamera* camera) {
  TraceCall("CCameraLensFX::Draw");
  // The lens shows the prop camera's cracks and drops.
  CCameraSystem::Get().prop.DrawLensEffects(camera);
}

void ReleaseWindSources(WindSourceArray which) {
  TraceCall(which == WindSourceArray::kFirst ? "ReleaseWindSources(first)" : "ReleaseWindSources(second)");
  // Every wind source is on the particle manager's one force list; the first
  // call empties it and the second finds it empty.
  CParticleEffectManager::Get().ReleaseForces();
}
void ReleaseWindResources() {
  TraceCall("ReleaseWindResources");
  // The wind's shared resources are its looping cue (gone with the level
  // wind) and the level wind direction.
  CAmbientWind::ClearLevelDirection();
}
void ReleaseEffectInstances() {
  TraceCall("ReleaseEffectInstances");
  // The environment effects (explosions, insects, birds, debris...) live in
  // the engine heap, which the change of state resets: none may stay on the
  // impact manager's two lists past it. The level's exit has emptied them
  // already; anything queued since (a late spawn, a state left without its
  // level exit) goes here.
  CImpactManager& impacts = CImpactManager::Get();
  impacts.first_effects.DeleteAll();
  impacts.second_effects.DeleteAll();
}

uint32_t EffectsSettingsWord = 0;
