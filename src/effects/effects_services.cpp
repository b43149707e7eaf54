#include "effects/effects_services.h"

#include "core/debug/call_trace.h"
#include "core/debug/stand_in.h"
#include "core/files/data_tree.h"
#include "core/files/package_chain.h"
#include "core/text/crc_string.h"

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
  if (which >= 0 && which < 3) TraceCall(kNames[which]);
  NoteStandIn("CParticleEffectManager::ReleaseSharedResource");
}
void CParticleEffectManager::FreeTemplateLists(int set) {
  TraceCall(set == 0 ? "CParticleEffectManager::FreeTemplateListsA" : "CParticleEffectManager::FreeTemplateListsB");
  NoteStandIn("CParticleEffectManager::FreeTemplateLists");
}
void ReleaseEffectTemplatesA() {
  TraceCall("ReleaseEffectTemplatesA");
  NoteStandIn("ReleaseEffectTemplatesA");
}
void ReleaseEffectTemplatesB() {
  TraceCall("ReleaseEffectTemplatesB");
  NoteStandIn("ReleaseEffectTemplatesB");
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

CSky& CSky::Get() {
  static CSky sky;
  return sky;
}
void CSky::Release() {
  TraceCall("CSky::Release");
  NoteStandIn("CSky::Release");
  sky_bytes = 0;
}
void CSky::ResetSettings() {
  TraceCall("CSky::ResetSettings");
  NoteStandIn("CSky::ResetSettings");
  // The level wind's defaults: direction, direction change speed, minimum
  // and maximum speed, maximum acceleration, gust frequency.
  static constexpr float kDefaultWind[6] = {0.0f, 0.1f, 0.0f, 2.0f, 0.1f, 15.0f};
  for (int i = 0; i < 6; ++i) wind[i] = kDefaultWind[i];
}

namespace {

// A number entry's first value: an integer is taken as a float.
bool ReadNumber(CPTreeScope* entry, float* value) {
  entry->ResetCursors();
  const CPTreeAtom* atom = entry->NextArgument();
  if (atom == nullptr) return false;
  if (atom->AtomicType() == kPTreeTypeInteger) {
    *value = static_cast<float>(atom->GetInteger());
    return true;
  }
  if (atom->AtomicType() != kPTreeTypeFloat) return false;
  *value = atom->GetFloat();
  return true;
}

}  // namespace

void CSky::LoadSkyFile(const char* file_name) {
  TraceCall("CSky::LoadSkyFile");
  NoteStandIn("CSky::LoadSkyFile");
  const PackageEntry* entry = FindMountedEntry(CrcString(0, file_name));
  sky_bytes = entry != nullptr ? entry->size : 0;
  blocks_read = 0;
  // The file is a data tree of blocks; of their settings only the level
  // wind is taken here (the ambient wind is made from it). A file that does
  // not read leaves every setting as it was.
  CPTree tree;
  if (!tree.Load(file_name)) return;
  tree.Root()->ResetCursors();
  static constexpr uint32_t kWindKeys[6] = {
      CrcStringConst("WindDirection"),       CrcStringConst("WindDirectionChangeSpeed"),
      CrcStringConst("WindMinSpeed"),        CrcStringConst("WindMaxSpeed"),
      CrcStringConst("WindMaxAcceleration"), CrcStringConst("WindGustFrequency")};
  for (CPTreeScope* block = tree.NextScope(tree.Root()); block != nullptr;
       block = tree.NextScope(tree.Root())) {
    ++blocks_read;
    if (block->NameHash() != CrcStringConst("SkyInfo")) continue;
    for (CPTreeScope* setting = tree.NextScope(block); setting != nullptr; setting = tree.NextScope(block)) {
      for (int i = 0; i < 6; ++i)
        if (setting->NameHash() == kWindKeys[i]) ReadNumber(setting, &wind[i]);
    }
  }
}
void CSky::Rebuild() {
  TraceCall("CSky::Rebuild");
  NoteStandIn("CSky::Rebuild");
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
