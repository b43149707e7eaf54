// The smoking props a character's clips take out and put away: the
// cigarette and its pack (instances of the level's attachment templates,
// entries of the level render while they exist), the lighter's flame and
// light, the smoke from the cigarette's tip and the breath of smoke from the
// mouth. The character holds one reference on each prop and effect and one
// hold on the light, and gives them all back when it goes, before the level's
// memory does.
#include <cmath>

#include "app/level/package_contents.h"
#include "characters/human.h"
#include "core/debug/log.h"
#include "core/math/matrix_ops.h"
#include "core/math/quaternion_ops.h"
#include "core/text/crc_string.h"
#include "effects/particles/particle_effect.h"
#include "effects/particles/particle_effect_manager.h"
#include "render/dynamic_light.h"
#include "render/level_render.h"
#include "render/scene_node.h"

namespace {

constexpr uint32_t kCigaretteTemplate = CrcStringConst("GB_prp_cigarette_dyn_01");
constexpr uint32_t kCigarettePackTemplate = CrcStringConst("GB_prp_cigpack_dyn_01");
constexpr uint32_t kFlameEffect = CrcStringConst("Smoking_Flame");
constexpr uint32_t kExhaleEffect = CrcStringConst("Smoking_Exhale");
constexpr uint32_t kSmokeEffect = CrcStringConst("Smoking_Secondary");
// Each effect lets out one short burst and then lives on until its
// particles are gone.
constexpr float kEffectEmission = 0.1f;
// The lighter: a small warm light that lasts until it is put out.
constexpr float kLighterColour[4] = {150.0f / 255.0f, 110.0f / 255.0f, 10.0f / 255.0f, 1.0f};
constexpr float kLighterRadius = 0.3f;
constexpr float kLighterLifetime = -1.0f;
constexpr uint32_t kLighterFlags = DynamicLight::kLightsEntries | DynamicLight::kLightsGeometry;
// The cigarette between the lips: tipped down a little, just in front of
// the neck bone's centre.
constexpr float kMouthTilt = 0.2f;
constexpr float kMouthOffset = -0.01f;

// A prop made from the level's template when the character has none; null
// (and nothing added) when the level has no such template.
VornObject* MakeProp(VornObject*& prop, uint32_t templateHash, uint32_t owner) {
  if (prop != nullptr) return prop;
  prop = AttachNamedTemplate(nullptr, templateHash, false);
  if (prop == nullptr) {
    LOG_DEBUG("anim", "character 0x%08X: no smoking prop template 0x%08X in the level", owner, templateHash);
    return nullptr;
  }
  CLevelRender& level = CLevelRender::Get();
  if (level.initialised != 0) level.AddObject(prop, 0);
  return prop;
}

// Moves the prop under `node` with the local matrix `local`.
void HangProp(VornObject* prop, VornObject* node, const Matrix44& local) {
  prop->Detach();
  Mat4Copy(&prop->Local(), &local);
  if (node != nullptr) prop->AttachTo(node);
  prop->UpdateWorldMatrix(true);
}

// Takes the prop out of the hand and the level and drops the reference.
void DropProp(VornObject*& prop) {
  if (prop == nullptr) return;
  VornObject* gone = prop;
  prop = nullptr;
  gone->Detach();
  CLevelRender::Get().RemoveObject(gone);
  gone->Release();
}

void ReleaseEffect(CParticleEffect*& effect) {
  if (effect == nullptr) return;
  CParticleEffect* gone = effect;
  effect = nullptr;
  gone->Release();
}

// A kept effect owned by and attached to `node` at `local`, emitting for
// its short burst only.
CParticleEffect* StartEffect(uint32_t effectHash, VornObject* node, const Matrix44& local) {
  CParticleEffect* effect = CParticleEffectManager::Get().SpawnEffect(effectHash, local.m);
  effect->AddRef();
  if (node != nullptr) effect->AttachTo(node);
  effect->UpdateWorldMatrix(true);
  effect->StopEmitting(kEffectEmission);
  return effect;
}

}  // namespace

void CHuman::AttachCigarette(bool left) {
  VornObject* cigarette = MakeProp(cigarette_, kCigaretteTemplate, NameHash());
  if (cigarette == nullptr) return;
  HangProp(cigarette, left ? LeftGripNode() : RightGripNode(), *Mat4Identity());
  LOG_DEBUG("anim", "character 0x%08X: cigarette in the %s hand", NameHash(), left ? "left" : "right");
}

void CHuman::AttachCigarettePack(bool left) {
  VornObject* pack = MakeProp(cigarette_pack_, kCigarettePackTemplate, NameHash());
  if (pack == nullptr) return;
  HangProp(pack, left ? LeftGripNode() : RightGripNode(), *Mat4Identity());
  LOG_DEBUG("anim", "character 0x%08X: cigarette pack in the %s hand", NameHash(), left ? "left" : "right");
}

void CHuman::PutCigaretteInMouth() {
  VornObject* cigarette = MakeProp(cigarette_, kCigaretteTemplate, NameHash());
  if (cigarette == nullptr) return;
  const Quaternion tilt{std::sin(0.5f * kMouthTilt), 0.0f, 0.0f, std::cos(0.5f * kMouthTilt)};
  const Vector4 at{0.0f, 0.0f, kMouthOffset, 1.0f};
  Matrix44 mouth;
  MatrixFromQuaternion(&mouth, &tilt, &at);
  HangProp(cigarette, bone_node_slots_[kBoneNodeNeck], mouth);
  LOG_DEBUG("anim", "character 0x%08X: cigarette in the mouth", NameHash());
}

void CHuman::RemoveCigarette() {
  ReleaseEffect(smoke_);
  if (cigarette_ == nullptr) return;
  DropProp(cigarette_);
  LOG_DEBUG("anim", "character 0x%08X: cigarette put away", NameHash());
}

void CHuman::RemoveCigarettePack() {
  if (cigarette_pack_ == nullptr) return;
  DropProp(cigarette_pack_);
  LOG_DEBUG("anim", "character 0x%08X: cigarette pack put away", NameHash());
}

void CHuman::StartSmoke() {
  ReleaseEffect(smoke_);
  if (cigarette_ == nullptr) return;
  Matrix44 tip = *Mat4Identity();
  tip.m[13] = 0.08f;
  smoke_ = StartEffect(kSmokeEffect, cigarette_, tip);
  LOG_DEBUG("anim", "character 0x%08X: smoke from the cigarette", NameHash());
}

void CHuman::Exhale() {
  ReleaseEffect(exhale_);
  // A quarter turn back about the neck's Y axis, a little in front of it.
  const Quaternion turn{0.0f, std::sin(-0.7853982f), 0.0f, std::cos(-0.7853982f)};
  const Vector4 at{0.0f, 0.0f, 0.1f, 1.0f};
  Matrix44 breath;
  MatrixFromQuaternion(&breath, &turn, &at);
  exhale_ = StartEffect(kExhaleEffect, bone_node_slots_[kBoneNodeNeck], breath);
  LOG_DEBUG("anim", "character 0x%08X: exhales", NameHash());
}

void CHuman::LightCigarette(bool left) {
  if (lighter_light_ != nullptr) {
    ReleaseDynamicLight(lighter_light_);
    lighter_light_ = nullptr;
  }
  const float offset[3] = {0.0f, 0.0f, 0.0f};
  VornObject* hand = left ? LeftGripNode() : RightGripNode();
  DynamicLight* light = CLevelRender::Get().AddLight(kLighterColour, hand, offset, kLighterRadius, kLighterLifetime);
  light->flags |= kLighterFlags;
  light->Hold();
  lighter_light_ = light;
  ReleaseEffect(flame_);
  flame_ = StartEffect(kFlameEffect, RightGripNode(), *Mat4Identity());
  LOG_DEBUG("anim", "character 0x%08X: lighter lit in the %s hand (light added, radius %.2f)", NameHash(),
            left ? "left" : "right", static_cast<double>(kLighterRadius));
}

void CHuman::PutOutLight() {
  if (lighter_light_ == nullptr) return;
  DynamicLight* light = lighter_light_;
  lighter_light_ = nullptr;
  const bool freed = ReleaseDynamicLight(light);
  LOG_DEBUG("anim", "character 0x%08X: lighter put out (light released%s)", NameHash(),
            freed ? " and freed" : "");
}

void CHuman::RemoveSmokingProps() {
  DropProp(cigarette_);
  DropProp(cigarette_pack_);
  ReleaseEffect(flame_);
  ReleaseEffect(exhale_);
  ReleaseEffect(smoke_);
  PutOutLight();
}
