#include "effects/effects_services.h"

#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/debug/stand_in.h"
#include "core/text/crc_string.h"
#include "effects/ambient/ambient_wind.h"
#include "effects/ambient/tumbleweed.h"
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
  std::vector<std::vector<uint8_t>>().swap(emitters);
}
void CEffectsManager::CreateEnvironmentEmitter(const uint8_t* record, uint32_t length) {
  TraceCall("CEffectsManager::CreateEnvironmentEmitter");
  NoteStandIn("CEffectsManager::CreateEnvironmentEmitter");
  emitters.emplace_back(record, record + length);
  ++entries;
  // The tumbleweed emitter goes into the first effect list, which updates it
  // every frame and deletes it with the level.
  constexpr uint32_t kType = 68;
  if (record != nullptr && length >= kType + 4 && LoadLE32(record + kType) == CrcString(0, "Tumble Weed")) {
    CTumbleweedEmitter* emitter = CTumbleweedEmitter::Create(record, length);
    if (emitter == nullptr) {
      LOG_WARN("effects", "a \"Tumble Weed\" emitter record of %u bytes is too short (%u)", length,
               CTumbleweedEmitter::kRecordBytes);
      return;
    }
    CImpactManager::Get().AddEnvironmentEffect(emitter);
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
void CCameraLensFX::Draw(const VornCamera*) {
  TraceCall("CCameraLensFX::Draw");
  NoteStandIn("CCameraLensFX::Draw");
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
  NoteStandIn("ReleaseEffectInstances");
}

uint32_t EffectsSettingsWord = 0;
