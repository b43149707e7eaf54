#include "effects/effects_services.h"

#include "core/debug/call_trace.h"

CParticlePool& CParticlePool::Get() {
  static CParticlePool pool;
  return pool;
}
void CParticlePool::ResetAll() {
  TraceCall("CParticlePool::ResetAll");
  live = 0;
}

CParticleEffectManager& CParticleEffectManager::Get() {
  static CParticleEffectManager manager;
  return manager;
}
void CParticleEffectManager::Update(float) { TraceCall("CParticleEffectManager::Update"); }
void CParticleEffectManager::QueueEffects(const VornCamera*) { TraceCall("CParticleEffectManager::QueueEffects"); }
void CParticleEffectManager::DrawMeshParticles(const VornCamera*) {
  TraceCall("CParticleEffectManager::DrawMeshParticles");
}
void CParticleEffectManager::DrawHeatParticles(const VornCamera*) {
  TraceCall("CParticleEffectManager::DrawHeatParticles");
}
void CParticleEffectManager::Reset() {
  TraceCall("CParticleEffectManager::Reset");
  level_effects = 0;
}
void CParticleEffectManager::ReleaseSharedResource(int which) {
  static const char* const kNames[3] = {"CParticleEffectManager::ReleaseSharedResourceA",
                                        "CParticleEffectManager::ReleaseSharedResourceB",
                                        "CParticleEffectManager::ReleaseSharedResourceC"};
  if (which >= 0 && which < 3) TraceCall(kNames[which]);
}
void CParticleEffectManager::FreeTemplateLists(int set) {
  TraceCall(set == 0 ? "CParticleEffectManager::FreeTemplateListsA" : "CParticleEffectManager::FreeTemplateListsB");
}
void ReleaseEffectTemplatesA() { TraceCall("ReleaseEffectTemplatesA"); }
void ReleaseEffectTemplatesB() { TraceCall("ReleaseEffectTemplatesB"); }

CEffectsManager& CEffectsManager::Get() {
  static CEffectsManager manager;
  return manager;
}
void CEffectsManager::Update(float) { TraceCall("CEffectsManager::Update"); }
void CEffectsManager::FreeAll() {
  TraceCall("CEffectsManager::FreeAll");
  entries = 0;
}

CScreenBloom& CScreenBloom::Get() {
  static CScreenBloom bloom;
  return bloom;
}
void CScreenBloom::ReleaseMaterial() { TraceCall("CScreenBloom::ReleaseMaterial"); }

CParticleStorm& CParticleStorm::Get() {
  static CParticleStorm storm;
  return storm;
}
void CParticleStorm::Update(float) { TraceCall("CParticleStorm::Update"); }
void CParticleStorm::Draw(const VornCamera*) { TraceCall("CParticleStorm::Draw"); }

CDecalManager& CDecalManager::Get() {
  static CDecalManager manager;
  return manager;
}
void CDecalManager::CreateShader() { created = true; }
void CDecalManager::Release() { TraceCall("CDecalManager::Release"); }

CSky& CSky::Get() {
  static CSky sky;
  return sky;
}
void CSky::Release() { TraceCall("CSky::Release"); }

CEnvironment& CEnvironment::Get() {
  static CEnvironment environment;
  return environment;
}

CSkyShader& CSkyShader::Get() {
  static CSkyShader shader;
  return shader;
}

CImpactManager& CImpactManager::Get() {
  static CImpactManager manager;
  return manager;
}
void CImpactManager::UpdateEnvironment(float) { TraceCall("CImpactManager::UpdateEnvironment"); }
void CImpactManager::Draw(const VornCamera*) { TraceCall("CImpactManager::Draw"); }
void CImpactManager::Teardown() {
  TraceCall("CImpactManager::Teardown");
  live = 0;
}

CCameraLensFX& CCameraLensFX::Get() {
  static CCameraLensFX fx;
  return fx;
}
void CCameraLensFX::Draw(const VornCamera*) { TraceCall("CCameraLensFX::Draw"); }

void ReleaseWindSources(WindSourceArray which) {
  TraceCall(which == WindSourceArray::kFirst ? "ReleaseWindSources(first)" : "ReleaseWindSources(second)");
}
void ReleaseWindResources() { TraceCall("ReleaseWindResources"); }
void ReleaseEffectInstances() { TraceCall("ReleaseEffectInstances"); }
