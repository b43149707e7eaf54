#include "effects/effects_services.h"

#include "core/debug/call_trace.h"
#include "core/debug/stand_in.h"
#include "core/text/crc_string.h"
#include "effects/particles/particle_renderer.h"

void CParticleEffectManager::CreateAmbientWind(const float values[6], float strength) {
  TraceCall("CParticleEffectManager::CreateAmbientWind");
  NoteStandIn("CParticleEffectManager::CreateAmbientWind");
  for (int i = 0; i < 6; ++i) wind[i] = values[i];
  wind[6] = strength;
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
void CEffectsManager::Update(float) {
  TraceCall("CEffectsManager::Update");
  NoteStandIn("CEffectsManager::Update");
}
void CEffectsManager::FreeAll() {
  TraceCall("CEffectsManager::FreeAll");
  NoteStandIn("CEffectsManager::FreeAll");
  entries = 0;
  emitters.clear();
  explosions.clear();
}
void CEffectsManager::CreateEnvironmentEmitter(const uint8_t* record, uint32_t length) {
  TraceCall("CEffectsManager::CreateEnvironmentEmitter");
  NoteStandIn("CEffectsManager::CreateEnvironmentEmitter");
  emitters.emplace_back(record, record + length);
  ++entries;
}

CScreenBloom& CScreenBloom::Get() {
  static CScreenBloom bloom;
  return bloom;
}
void CScreenBloom::ReleaseMaterial() {
  TraceCall("CScreenBloom::ReleaseMaterial");
  NoteStandIn("CScreenBloom::ReleaseMaterial");
}
void CScreenBloom::Init() {
  TraceCall("CScreenBloom::Init");
  NoteStandIn("CScreenBloom::Init");
}

CParticleStorm& CParticleStorm::Get() {
  static CParticleStorm storm;
  return storm;
}
void CParticleStorm::Update(float) {
  TraceCall("CParticleStorm::Update");
  NoteStandIn("CParticleStorm::Update");
}
void CParticleStorm::Draw(const VornCamera*) {
  TraceCall("CParticleStorm::Draw");
  NoteStandIn("CParticleStorm::Draw");
}

CDecalManager& CDecalManager::Get() {
  static CDecalManager manager;
  return manager;
}
void CDecalManager::CreateShader() {
  NoteStandIn("CDecalManager::CreateShader");
  created = true;
}
void CDecalManager::Release() {
  TraceCall("CDecalManager::Release");
  NoteStandIn("CDecalManager::Release");
}
void CDecalManager::UpdateBuffers(float) {
  TraceCall("CDecalManager::UpdateBuffers");
  // No decal buffer exists yet, so none has a step to take.
  NoteStandIn("CDecalManager::UpdateBuffers");
}
void CDecalManager::Init() {
  TraceCall("CDecalManager::Init");
  NoteStandIn("CDecalManager::Init");
}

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
void CImpactManager::UpdateEnvironment(float step_seconds) {
  TraceCall("CImpactManager::UpdateEnvironment");
  // The environment's own steps (wind, weather) are not built yet; the
  // effect lists are.
  NoteStandIn("CImpactManager::UpdateEnvironment");
  first_effects.UpdateAll(step_seconds);
  second_effects.UpdateAll(step_seconds);
}
void CImpactManager::Draw(const VornCamera* camera) {
  TraceCall("CImpactManager::Draw");
  // The impacts' own drawing is not built yet; the second effect list is.
  NoteStandIn("CImpactManager::Draw");
  second_effects.DrawAll(camera);
}
void CImpactManager::SpawnCollisionImpact(uint32_t cue, const Vector3& point, float speed, float mass) {
  // The impact effects and their sounds are not built yet: the impact is
  // counted and its cue kept.
  NoteStandIn("CImpactManager::SpawnCollisionImpact");
  (void)point;
  (void)speed;
  (void)mass;
  ++collision_impacts;
  last_collision_cue = cue;
}
void CImpactManager::DrawLevelEffects(const VornCamera* camera) { first_effects.DrawAll(camera); }
void CImpactManager::BuildImpactTable() {
  TraceCall("CImpactManager::BuildImpactTable");
  NoteStandIn("CImpactManager::BuildImpactTable");
}
void CImpactManager::Teardown() {
  TraceCall("CImpactManager::Teardown");
  NoteStandIn("CImpactManager::Teardown");
  first_effects.DeleteAll();
  second_effects.DeleteAll();
  live = 0;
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
  NoteStandIn("ReleaseWindSources");
}
void ReleaseWindResources() {
  TraceCall("ReleaseWindResources");
  NoteStandIn("ReleaseWindResources");
}
void ReleaseEffectInstances() {
  TraceCall("ReleaseEffectInstances");
  NoteStandIn("ReleaseEffectInstances");
}

uint32_t EffectsSettingsWord = 0;

void ApplySettingsSlot(SettingsSlot&) {
  TraceCall("ApplySettingsSlot");
  NoteStandIn("ApplySettingsSlot");
}
