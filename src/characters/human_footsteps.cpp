// Footsteps: the step a clip marks sounds by the ground underfoot (a ray
// down from the bone finds the surface material) and by the kind of step,
// and a dusty step leaves a puff of dirt where the camera can see it.
// Sound and dust are presentation only: the ray reads the physics world
// and the dust draws from the particles' own generator.
#include <cstdio>

#include "app/level/level_start.h"
#include "characters/human.h"
#include "core/debug/log.h"
#include "core/math/oriented_box.h"
#include "core/text/crc_string.h"
#include "core/time/clock.h"
#include "effects/particles/particle_effect.h"
#include "effects/particles/particle_effect_manager.h"
#include "audio/positional_sound.h"
#include "physics/physics_manager.h"
#include "render/view_frustum.h"

namespace {

// The ray under the foot: query kind 8, filter 11, 1.0 down.
constexpr uint32_t kFootstepRayRequest = 8;
constexpr uint32_t kFootstepRayFilter = 11;
constexpr float kFootstepRayLength = 1.0f;
constexpr uint32_t kStepDust = CrcStringConst("step_dirt");

struct StepKindSuffix {
  uint32_t kind;
  const char* suffix;
};

constexpr StepKindSuffix kStepKinds[] = {
    {0xDA168DE1u, "_scuff"}, {0x4D16A3BBu, "_scuff_lite"}, {0x86E24D02u, "_slide"},
    {0xB4111F12u, "_slide_lite"}, {0x14E99BF8u, "_double"}, {0xEABF0022u, "_lite"},
};

}  // namespace

const char* FootstepSurfaceSuffix(int32_t material) {
  switch (material) {
    case 1:
    case 2:
      return "_metal";
    case 10:
      return "_tile";
    case 12:
    case 13:
      return "_dirt";
    default:
      return "_concrete";
  }
}

const char* FootstepKindSuffix(uint32_t kind) {
  for (const StepKindSuffix& entry : kStepKinds)
    if (entry.kind == kind) return entry.suffix;
  return "";
}

uint32_t FootstepCue(const char* prefix, int32_t material, uint32_t kind, char* name, size_t size) {
  std::snprintf(name, size, "%s%s%s%s", prefix != nullptr ? prefix : "", "_fs", FootstepSurfaceSuffix(material),
                FootstepKindSuffix(kind));
  return CrcString(0, name);
}

void CHuman::PlayFootstep(const Vector3& position, uint32_t kind) {
  if (CClock::GetGameClock().GetScale() < 1.0f) return;
  const Vector4 from{position.x, position.y, position.z, 1.0f};
  const Vector4 to{position.x, position.y - kFootstepRayLength, position.z, 1.0f};
  RayHit hit;
  hit.request = kFootstepRayRequest;
  if (!CPhysicsManager::Get().CastRay(&from, &to, &hit, kFootstepRayFilter, 0)) return;
  const bool metal = hit.material == 1 || hit.material == 2;
  char name[128];
  const uint32_t cue = FootstepCue(GetSoundPrefix(), hit.material, kind, name, sizeof(name));
  CSoundSource* source = CSoundSource::Take(CSoundSource::kKindImpact, position);
  source->Play(cue);
  source->Release();
  ++footsteps_played_;
  LOG_DEBUG("anim", "character 0x%08X footstep %s (material %d)", NameHash(), name, static_cast<int>(hit.material));
  if (kind != kFootstepDust || metal) return;
  const VornCamera* camera = GetLevelCamera();
  if (camera == nullptr) return;
  Matrix44 placed{};
  placed.m[0] = placed.m[5] = placed.m[10] = placed.m[15] = 1.0f;
  placed.m[12] = position.x;
  placed.m[13] = position.y;
  placed.m[14] = position.z;
  OrientedBox box{};
  box.frame = placed;
  box.halfExtents = Vector3{1.0f, 1.0f, 1.0f};
  box.radius = 1.7320508f;
  if (IsBoxInViewFrustum(&placed, &box, camera) < 0) return;
  if (CParticleEffect* dust = CParticleEffectManager::Get().SpawnEffectAt(kStepDust, position)) {
    dust->StopEmitting();
    ++dust_puffs_;
  }
}

void CHuman::PlayFootstepAtBone(int32_t boneSlot, uint32_t kind) {
  VornObject* bone = boneSlot >= 0 && boneSlot < kBoneNodeCount ? bone_node_slots_[boneSlot] : nullptr;
  const Vector3 at = bone != nullptr ? Vector3{bone->world.m[12], bone->world.m[13], bone->world.m[14]} : position_;
  PlayFootstep(at, kind);
}
