/*
 * Turns shots, bullet hits, wounds and body collisions into what is seen, heard and felt: tracers,
 * particles, decals, cues, dust, rumble, gore and shell cases. BuildImpactTable must run before
 * the rest, since it fills the effect hashes, the marker ring and the shell model that the other
 * methods read; Teardown gives back the model, the lists and the marker's resources. Bullet hits
 * pick their effect and cue by surface id, while collisions pick dust by speed and mass. Tracers
 * are drawn in the world pass, shell cases and the second effect list in Draw.
 */
#include "effects/impacts/impact_manager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/level/package_contents.h"
#include "audio/positional_sound.h"
#include "audio/sound_handle.h"
#include "audio/sound_system.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/math/matrix_ops.h"
#include "core/math/vector3_arith.h"
#include "core/text/crc_string.h"
#include "core/time/game_random.h"
#include "effects/ambient/bird_scare.h"
#include "effects/ambient/bird_emitter.h"
#include "effects/ambient/insects.h"
#include "effects/impacts/bullet_tracer.h"
#include "effects/impacts/decal_manager.h"
#include "effects/impacts/effect_math.h"
#include "effects/particles/particle_effect.h"
#include "effects/particles/particle_effect_manager.h"
#include "input/controller_rumble.h"
#include "render/material.h"
#include "render/render_primitive.h"
#include "render/renderer.h"
#include "render/scene_node.h"
#include "render/screen_fade.h"
#include "render/simple_shadow.h"
#include "render/state_cache.h"
#include "render/vorn_camera.h"
#include "world/world_services.h"

namespace {

// The impact effect table, by index (empty slots have no name).
constexpr const char* kEffectNames[CImpactManager::kImpactEffects] = {
    "bullet_hit_cement",
    "bullet_hit_metal",
    nullptr,
    "bullet_hit_wood",
    "bullet_hit_gravel",
    "bullet_hit_stone",
    "bullet_hit_cement_dark",
    "bullet_hit_concrete_red",
    "bullet_hit_concrete_yellow",
    nullptr,
    "bullet_hit_water_gun",
    "bullet_hit_metal_hv",
    "bullet_hit_glass_hv",
    "bullet_hit_cement_hv",
    "bullet_hit_cement_dark_hv",
    "bullet_hit_concrete_red_hv",
    "bullet_hit_concrete_yellow_hv",
    "bullet_hit_wood_hv",
    "bullet_hit_stone_hv",
    "bullet_hit_dirt_hv",
    "bullet_hit_dirt_dark_hv",
    "bullet_hit_water_biggun",
    "dust_hit_s",
    "dust_hit_m",
    "dust_hit_l",
    "dust_hit_xl",
};
// Positions in kEffectNames, used directly as indices into table_, so they must move with the
// names when the list changes.
constexpr int kDustSmall = 22, kDustMedium = 23, kDustLarge = 24, kDustExtraLarge = 25;

// Per surface id 1..16: the light and heavy effect indices (-1 none) and the
// hit cue.
struct SurfaceRow {
  // Both numbers index kEffectNames, so inserting a name in the middle of that list shifts the
  // rows below.
  int8_t light;
  int8_t heavy;
  const char* cue;
};
// Row 0 is there so that a surface id indexes the table without an offset; LookUpSurface refuses
// id 0 before it gets here.
constexpr SurfaceRow kSurfaces[17] = {
    {-1, -1, nullptr},                                 // 0
    {1, 11, "weapons::wpn_bullet_hits_metal"},         // 1 metal
    {1, 11, "weapons::wpn_bullet_hits_metal_hollow"},  // 2 hollow metal
    {-1, 12, "weapons::wpn_bullet_hits_glass"},        // 3 glass
    {0, 13, "weapons::wpn_bullet_hits_gravel"},        // 4 cement
    {6, 14, "weapons::wpn_bullet_hits_gravel"},        // 5 dark cement
    {7, 15, "weapons::wpn_bullet_hits_gravel"},        // 6 red concrete
    {8, 16, "weapons::wpn_bullet_hits_gravel"},        // 7 yellow concrete
    {3, 17, "weapons::wpn_bullet_hits_wood"},          // 8 wood
    {3, 17, "weapons::wpn_bullet_hits_wood"},          // 9 wood
    {5, 18, "weapons::wpn_bullet_hits_tile"},          // 10 stone
    {-1, -1, nullptr},                                 // 11
    {4, 19, "weapons::wpn_bullet_hits_dirt"},          // 12 dirt
    {6, 20, "weapons::wpn_bullet_hits_dirt"},          // 13 dark dirt
    {-1, -1, nullptr},                                 // 14
    {-1, -1, nullptr},                                 // 15 characters
    {10, 21, "weapons::bullet_hits_water"},            // 16 water
};

constexpr const char* kShellCaseTemplate = "shell_case";
constexpr const char* kWhizzCue = "weapons::wpn_bullet_whiz";
constexpr float kWhizzNear = 2.0f;
constexpr float kWhizzPass = 6.0f;
// One third of the 32-bit range: a random word falls below it about one time in three.
constexpr uint32_t kWhizzChance = 0x55555555u;
constexpr float kHitSoundMemoryLimit = 0.75f;
constexpr float kCollisionVoiceLimit = 0.75f;
// Stricter than the bullet hits' limit: as memory fills, collision cues drop out at 0.5 while hit
// cues go on until 0.75.
constexpr float kCollisionMemoryLimit = 0.5f;
constexpr int kPointSourcePriority = 1;

constexpr StatePair kMarkerRender[] = {{13, 1}, {7, 0}, {14, 0x302}, {15, 0x303}, {0, 0}};
// Render state 2: the cull mode.
constexpr uint32_t kCullState = 2;
constexpr uint32_t kCullClockwise = 0x901;
constexpr uint32_t kCullAntiClockwise = 0x900;

// All random draws in this file come from here. Their number depends on the camera's position and
// the gore option, so they must stay off any generator whose sequence the game relies on.
CRandom& EffectsRandom() { return CGameRandom::Get().Generator(CGameRandom::kParticles); }

// Without a camera the result is the world's origin, and the distance tests of the whizz and the
// rumble then measure from there.
Vector3 CameraPosition(const VornCamera* camera) {
  return camera != nullptr ? Vector3{camera->world.m[12], camera->world.m[13], camera->world.m[14]}
                           : Vector3{0.0f, 0.0f, 0.0f};
}

// The viewer's camera: the one being drawn with during a render pass, else
// (shots and impacts come in the game's update, between passes) the main
// camera the frame is drawn from.
const VornCamera* CurrentCamera() {
  CRenderer* renderer = GetRenderer();
  if (renderer == nullptr) return nullptr;
  return renderer->CurrentCamera() != nullptr ? renderer->CurrentCamera() : renderer->MainCamera();
}

// The point of the segment a-b nearest to c.
Vector3 ClosestOnSegment(const Vector3& a, const Vector3& b, const Vector3& c) {
  const Vector3 ab = vec3::Sub(b, a);
  // The projection is left undivided until it is known to lie inside the segment. For a = (0,0,0),
  // b = (10,0,0), c = (4,3,0) it is 40 against a squared length of 100, which gives (4,0,0). A
  // segment of no length gives 0 and returns a, so the division below never meets a zero.
  const float along = vec3::Dot(ab, vec3::Sub(c, a));
  if (along <= 0.0f) return a;
  const float length2 = vec3::Dot(ab, ab);
  if (along >= length2) return b;
  return vec3::Add(a, vec3::Scale(ab, along / length2));
}

// Horizontal and square to n: (-n.z, 0, n.x); a vertical shot has none and
// takes the world's X axis.
Vector3 Square(const Vector3& n) {
  // The result is as long as the horizontal part of n, so it shrinks as the shot gets steeper; a
  // caller that needs a unit axis must normalise it.
  const Vector3 r{-n.z, 0.0f, n.x};
  return (r.x == 0.0f && r.z == 0.0f) ? Vector3{1.0f, 0.0f, 0.0f} : r;
}

using effect_math::Cross;

// Writes a row-major frame: three axes, then the translation in elements 12 to 14, with 0, 0, 0, 1
// down the last column. InView reads the position back from those elements.
void SetRows(float (&m)[16], const Vector3& x, const Vector3& y, const Vector3& z, const Vector3& t) {
  const Vector3 rows[4] = {x, y, z, t};
  for (int r = 0; r < 4; ++r) {
    m[r * 4 + 0] = rows[r].x;
    m[r * 4 + 1] = rows[r].y;
    m[r * 4 + 2] = rows[r].z;
    m[r * 4 + 3] = r == 3 ? 1.0f : 0.0f;
  }
}

// Made by the first marker cylinder drawn and kept for later ones. Teardown releases both and
// clears the pointers, so the next cylinder makes them again.
struct MarkerResources {
  CMaterial* material = nullptr;
  CRenderPrimitive* primitive = nullptr;
};
MarkerResources& Marker() {
  static MarkerResources marker;
  return marker;
}

}  // namespace

CImpactManager& CImpactManager::Get() {
  static CImpactManager manager;
  return manager;
}

// Deletes the two effect lists only; shell cases, gore records, the shell model and the marker's
// resources are given back in Teardown.
CImpactManager::~CImpactManager() {
  first_effects.DeleteAll();
  second_effects.DeleteAll();
}

SurfaceImpact CImpactManager::LookUpSurface(int32_t surfaceId, float impactSize) const {
  SurfaceImpact out;
  // Only 1..16 index the table: other ids give nothing.
  if (surfaceId < 1 || surfaceId > 16) return out;
  const SurfaceRow& row = kSurfaces[surfaceId];
  // A size equal to kHeavyImpact still counts as light. Dirt, surface 12, gives effect 4 when
  // light and 19 when heavy; glass has no light effect, so a light hit there yields a cue alone.
  const int index = impactSize > kHeavyImpact ? row.heavy : row.light;
  if (index >= 0) {
    out.effect = table_[index];
    out.effectName = kEffectNames[index];
  }
  if (row.cue != nullptr) {
    out.cue = CrcString(0, row.cue);
    out.cueName = row.cue;
  }
  return out;
}

void CImpactManager::BuildImpactTable() {
  TraceCall("CImpactManager::BuildImpactTable");
  // 1. The marker cylinder's ring: 20 steps round, then the closing pair.
  for (int i = 0; i < 20; ++i) {
    // The step is a tenth of pi, so 20 steps make the full turn.
    const float a = 0.31415924f * static_cast<float>(i);
    // Even entries are the bottom edge and odd ones the top. MarkerPoints and the colouring in
    // DrawMarkerCylinder both rely on this parity, and the alternation is what lets the ring be
    // drawn as one triangle strip.
    ring_[2 * i] = Vector3{std::cos(a), 0.0f, std::sin(a)};
    ring_[2 * i + 1] = Vector3{std::cos(a), 1.0f, std::sin(a)};
  }
  // Repeats the first pair exactly instead of computing it from a rounded angle, so the strip
  // closes without a gap.
  ring_[40] = Vector3{1.0f, 0.0f, 0.0f};
  ring_[41] = Vector3{1.0f, 1.0f, 0.0f};
  marker_built_ = true;
  // 2. The effect table.
  for (int i = 0; i < kImpactEffects; ++i)
    table_[i] = kEffectNames[i] != nullptr ? CrcString(0, kEffectNames[i]) : 0;
  // 3. The shell-case model; without one the level ejects no cases.
  if (shell_model != nullptr) shell_model->Release();
  // This reference is held until Teardown or the next build. It may be null, which EjectShellCase
  // and DrawShellCases both test for.
  shell_model = AttachNamedTemplate(nullptr, CrcString(0, kShellCaseTemplate), false);
  CShellCasing::bounceCounter = CShellCasing::kBounceGap;
  LOG_DEBUG("effects", "shell-case model \"%s\": %s", kShellCaseTemplate,
            shell_model != nullptr ? "found" : "none (no shell cases)");
  // 4. The gamma effect keeps the display's ramp as the level found it (the
  // screen-effect parameters are reset by the level start itself).
  CGammaEffect::Get().SaveDisplayRamp();
  // 5. The blob shadows' material and quad (the fade's movie material is
  // made by the level start).
  CSimpleShadow::Get().Init();
}

void CImpactManager::Teardown() {
  TraceCall("CImpactManager::Teardown");
  CSimpleShadow::Get().Release();
  first_effects.DeleteAll();
  second_effects.DeleteAll();
  // The bird emitters went with the lists, their animals with them; what
  // all of them shared is emptied, so nothing points into the level's heap.
  CBirdEmitter::ResetShared();
  CGnat::Reset();
  CFly::Reset();
  MarkerResources& marker = Marker();
  if (marker.material != nullptr) marker.material->Release();
  if (marker.primitive != nullptr) marker.primitive->Release();
  marker = MarkerResources{};
  marker_built_ = false;
  // The head is read afresh on each turn and the node is unlinked before its case is released, so
  // the list never holds a case that has been given up.
  while (auto* node = shell_cases.Head()) {
    CShellCasing* shell = node->value;
    shell_cases.RemoveNode(node);
    shell->Release();
  }
  if (shell_model != nullptr) shell_model->Release();
  shell_model = nullptr;
  while (auto* node = body_parts.Head()) {
    GoreRecord* record = node->value;
    body_parts.RemoveNode(node);
    // The prop has to leave the level render and the physics world before its record is deleted,
    // because the record holds the pointer to it.
    ReleaseGoreProp(*record);
    delete record;
  }
}

bool CImpactManager::InView(const float (&frame)[16]) const {
  const VornCamera* camera = CurrentCamera();
  // With no camera to test against, everything counts as in view.
  if (camera == nullptr) return true;
  // A box of half size 1 about the effect point: its bounding sphere against
  // the camera's planes, in camera space.
  Matrix44 view;
  camera->world.Inverse(&view);
  const Vector3 p{frame[12], frame[13], frame[14]};
  const float* v = view.m;
  const Vector3 c{p.x * v[0] + p.y * v[4] + p.z * v[8] + v[12], p.x * v[1] + p.y * v[5] + p.z * v[9] + v[13],
                  p.x * v[2] + p.y * v[6] + p.z * v[10] + v[14]};
  // The square root of 3, which is the half diagonal of that box. A point 1.5 outside a plane
  // still counts as in view, while one 2 outside does not.
  constexpr float kRadius = 1.7320508f;
  for (const Plane& plane : camera->frustum) {
    // With a zero normal the distance would be w alone, wherever the point lies, so such a plane
    // is passed over.
    if (plane.x == 0.0f && plane.y == 0.0f && plane.z == 0.0f) continue;
    if (plane.x * c.x + plane.y * c.y + plane.z * c.z + plane.w < -kRadius) return false;
  }
  return true;
}

// The one way shots, hits and collision dust start their particles. The counter moves only when an
// effect was really made, and SpawnImpact compares it before and after to log the outcome.
void CImpactManager::SpawnSurfaceEffect(uint32_t effect, const float (&frame)[16]) {
  CParticleEffect* spawned = CParticleEffectManager::Get().SpawnEffect(effect, frame);
  if (spawned == nullptr) return;
  spawned->oneSided = true;
  spawned->SetForceScale(0.0f);
  ++effects_spawned;
}

bool CImpactManager::SpawnImpact(const Vector3& far, const Vector3& at, bool addTracer,
                                 uint32_t effectTemplate, bool spawnEffect) {
  const Vector3 d = vec3::Sub(far, at);
  // Below 0.01 the shot has no usable direction to normalise. Written as a negated comparison so
  // that a NaN length is refused too; nothing has been counted or spawned by then.
  if (!(vec3::Length(d) >= 0.01f)) return false;
  ++shots;
  // 2.
  if (addTracer) {
    // The list owns the tracer, and DeleteAll frees it at the latest in Teardown.
    first_effects.PushBack(new CBulletTracer(at, far));
    ++tracers;
  }
  // 3. X along the shot, Z horizontal and square to it, Y = Z x X.
  const Vector3 n = vec3::Unit(d);
  // Normalised again because Square returns a short vector for a steep shot. A shot along (1,0,0)
  // gives r = (0,0,1) and Y = (0,1,0).
  const Vector3 r = vec3::Unit(Square(n));
  float frame[16];
  SetRows(frame, n, Cross(r, n), r, at);
  ScareBirdsAtImpact(at);
  // 4.
  const uint32_t spawnedBefore = effects_spawned;
  // A zero effect or a point out of view skips the particles alone; the tracer, the birds and the
  // whizz do not depend on it.
  if (spawnEffect && effectTemplate != 0 && InView(frame)) SpawnSurfaceEffect(effectTemplate, frame);
  LOG_DEBUG("effects", "shot from (%.2f, %.2f, %.2f) to (%.2f, %.2f, %.2f): tracer %s, effect %08X %s",
            static_cast<double>(at.x), static_cast<double>(at.y), static_cast<double>(at.z),
            static_cast<double>(far.x), static_cast<double>(far.y), static_cast<double>(far.z),
            addTracer ? "drawn" : "none", effectTemplate,
            effects_spawned != spawnedBefore ? "spawned" : "not spawned");
  // 5. The whizz of a shot passing close by the viewer.
  const Vector3 c = CameraPosition(CurrentCamera());
  // The shot must start more than 2 from the viewer, which leaves out guns fired at the camera
  // itself, and its path must come within 6. A shot from 50 away that passes at 3 qualifies; the
  // random draw is made only then.
  if (vec3::Length(vec3::Sub(at, c)) > kWhizzNear &&
      vec3::Length(vec3::Sub(ClosestOnSegment(at, far, c), c)) < kWhizzPass) {
    if (EffectsRandom().NextU32() < kWhizzChance) {
      ::PlaySoundCue(CSoundSystem::Get(), CrcString(0, kWhizzCue));
      ++whizzes;
    }
  }
  return true;
}

// A launcher's launch effect: the shot's effect at the muzzle, pointed at
// the target, without a tracer; the flag asks for the effect.
void CImpactManager::SpawnEffectToward(uint32_t effect, const Vector3& point, const Vector3& target, int32_t flag) {
  // The target becomes the far end and the point the muzzle, so the launch is also counted as a
  // shot, scares birds and may whizz past the viewer.
  SpawnImpact(target, point, false, effect, flag != 0);
}

void CImpactManager::SpawnImpactWithSound(const Vector3& from, const Vector3& hit, int32_t surfaceId,
                                          float impactSize, bool playSound) {
  const Vector3 back = vec3::Sub(from, hit);
  if (!(vec3::Length(back) >= 0.01f)) return;
  ++impacts;
  last_impact = Impact{from, hit, surfaceId, impactSize, playSound ? 1 : 0};
  // 2. X back along the shot, Y the world's up.
  const Vector3 n = vec3::Unit(back);
  float frame[16];
  SetRows(frame, n, Vector3{0.0f, 1.0f, 0.0f}, Square(n), hit);
  ScareBirdsAtHit(hit);
  // 3.-4. A hole, and one strike in ten a chip.
  CDecalManager& decals = CDecalManager::Get();
  // n points back to the shooter, so this lies one unit behind the surface. A segment ending
  // exactly on the hit could stop short of the wall and find nothing to lay the decal on.
  const Vector3 target = vec3::Sub(hit, n);
  CRandom& random = EffectsRandom();
  const float r1 = random.NextFloat();
  // The random part widens the hole by up to 30 percent: a size of 0.1 with r1 = 0.5 gives a half
  // width of 0.115.
  const int32_t hole =
      decals.PutDecal(CDecalManager::kHoleBuffer, from, target, impactSize * (1.0f + 0.3f * r1),
                      CDecalManager::kKindBySurface, 0.3f, false);
  int32_t chip = -1;
  if (random.NextFloat() < 0.1f) {
    const float r3 = random.NextFloat();
    // The chip's half width runs from 0.25 to 0.5 and, unlike the hole's, ignores the impact size.
    chip = decals.PutDecal(CDecalManager::kChipBuffer, from, target, (1.0f + r3) * 0.25f,
                           CDecalManager::kKindBySurface, 0.3f, false);
  }
  // 5.-6.
  const SurfaceImpact surface = LookUpSurface(surfaceId, impactSize);
  bool spawned = false;
  // Only the particles depend on the view; the decals are laid and the cue below is played for
  // hits behind the camera as well.
  if (surface.effect != 0 && InView(frame)) {
    SpawnSurfaceEffect(surface.effect, frame);
    spawned = true;
  }
  // 7.
  bool sounded = false;
  CSoundSystem* sound = CSoundSystem::Get();
  if (surface.cue != 0 && playSound && sound != nullptr &&
      sound->GetMemoryPressure() < kHitSoundMemoryLimit) {
    CSoundSource* source = CSoundSource::Take(CSoundSource::kKindImpact, hit);
    sounded = source->PlayCue(surface.cue);
    // The reference from Take is given back whether or not the cue started.
    source->Release();
    if (sounded) ++hit_sounds;
  }
  LOG_DEBUG("effects",
            "impact at (%.2f, %.2f, %.2f): surface %d, effect %s%s, cue %s%s, hole ring %d id %d, chip %d",
            static_cast<double>(hit.x), static_cast<double>(hit.y), static_cast<double>(hit.z), surfaceId,
            surface.effectName != nullptr ? surface.effectName : "none", spawned ? "" : " (not spawned)",
            surface.cueName != nullptr ? surface.cueName : "none", sounded ? "" : " (silent)",
            CDecalManager::kHoleBuffer, hole, chip);
}

void CImpactManager::PutBloodDecals(const Vector3& position, const Vector3& direction) {
  // Counted before the gore test, so the figure covers hits that leave no blood.
  ++directional_hits;
  if (WorldGoreEnabled == 0) return;
  CDecalManager& decals = CDecalManager::Get();
  CRandom& random = EffectsRandom();
  const float r1 = random.NextFloat();
  // The wall segment runs from half to four lengths of the direction and sinks by 0.1 at its end.
  // From (0,1.5,0) along (0,0,1) it goes from (0,1.5,0.5) to (0,1.4,4).
  const Vector3 wallFrom = vec3::Add(position, vec3::Scale(direction, 0.5f));
  const Vector3 wallTo =
      vec3::Sub(vec3::Add(position, vec3::Scale(direction, 4.0f)), Vector3{0.0f, 0.1f, 0.0f});
  const int32_t wall =
      decals.PutDecal(CDecalManager::kBloodBuffer, wallFrom, wallTo, 0.5f + 0.4f * r1, 3, 1.5f, true);
  const float r2 = random.NextFloat();
  // The second stain is cast straight down and reaches 2 units, so a wound higher than that above
  // the floor leaves none there. Both casts skip the overlap test, so stains may lie over each
  // other.
  const int32_t ground =
      decals.PutDecal(CDecalManager::kBloodBuffer, position, vec3::Sub(position, Vector3{0.0f, 2.0f, 0.0f}),
                      0.8f + 0.4f * r2, 3, 1.5f, true);
  LOG_DEBUG("effects", "blood at (%.2f, %.2f, %.2f): ring %d, wall id %d, ground id %d",
            static_cast<double>(position.x), static_cast<double>(position.y), static_cast<double>(position.z),
            CDecalManager::kBloodBuffer, wall, ground);
}

void CImpactManager::SpawnBodyParts(const Vector3& position) {
  auto* record = new GoreRecord;
  if (record == nullptr) return;
  // Burst fills in the prop and the timer before the record joins the list. From then on
  // body_parts owns it, and Teardown releases its prop and deletes it.
  CGoreChunks::Burst(*record, position);
  body_parts.PushBack(record);
}

void CImpactManager::SpawnCollisionImpact(uint32_t cue, const Vector3& position, float speed, float mass) {
  ++collision_impacts;
  last_collision_cue = cue;
  // Only the size of the speed matters to the cue, the dust and the rumble, so its sign is
  // dropped.
  const float v = std::fabs(speed);
  // 1. The cue, its "force" by speed and mass.
  CSoundSystem* sound = CSoundSystem::Get();
  if (sound != nullptr && sound->GetEngineVoiceFigure() < kCollisionVoiceLimit &&
      sound->GetMemoryPressure() < kCollisionMemoryLimit) {
    CSoundSource* source = CSoundSource::Take(CSoundSource::kKindImpact, position);
    if (CSoundHandle* handle = source->PlayCueTracked(cue)) {
      // Below a mass of 500 the force is a fifth of the speed. At 500 the factor is 0.1 and grows
      // with mass, reaching 0.2 again at 1000: a speed of 3 gives 0.6 for a mass of 200, 0.3 for
      // 500 and 0.6 for 1000. The next line holds it within 0 to 1.
      float force = mass < 500.0f ? v * 0.2f : v * 0.1f * std::max(1.0f, mass * 0.002f);
      force = std::min(1.0f, std::max(0.0f, force));
      handle->SetVariable("force", force);
      // The tracked handle and the source are separate references; the source is released even
      // when no handle came back.
      handle->Release();
    }
    source->Release();
  }
  // 2. The dust by speed and mass.
  if (cue != 0) {
    // Mass picks the column and speed the row. A mass of 300 gives medium dust at speed 1, large
    // at 4 and extra large at 7; a mass of 100 gives small, small and medium.
    const bool heavy = mass >= 250.0f;
    int index;
    if (v < 2.0f) {
      index = heavy ? kDustMedium : kDustSmall;
    } else if (v < 6.0f) {
      index = heavy ? kDustLarge : kDustSmall;
    } else {
      index = heavy ? kDustExtraLarge : kDustMedium;
    }
    last_collision_dust = table_[index];
    float frame[16];
    // Dust stands on the world's axes whatever the direction of the blow. Unlike the bullet
    // effects it is spawned without asking InView.
    SetRows(frame, Vector3{1, 0, 0}, Vector3{0, 1, 0}, Vector3{0, 0, 1}, position);
    if (table_[index] != 0) SpawnSurfaceEffect(table_[index], frame);
  }
  // 3. A rumble for a heavy body striking hard near the viewer.
  if (mass > 100.0f && v > 2.0f) {
    // The strength is 0.5 at the viewer and loses 0.01 per unit of distance: 0.3 at 20, nothing
    // from 50 on. The cap at 50 keeps it from going below zero.
    const float k =
        0.5f - 0.01f * std::min(50.0f, vec3::Length(vec3::Sub(CameraPosition(CurrentCamera()), position)));
    if (k > 0.0f) {
      CControllerRumble::Get().Play(k * 0.1f, 1.0f, k, 0.3f);
    }
  }
}

bool CImpactManager::EjectShellCase(const Vector3& port, const Matrix44& weapon, const Matrix44& portMatrix,
                                    float speed) {
  // Ejections are counted even when the level has no shell-case model.
  ++shells;
  if (shell_model == nullptr) return false;
  AddShellCase(new CShellCasing(port, weapon, portMatrix, speed));
  return true;
}

void CImpactManager::Draw(const VornCamera* camera) {
  TraceCall("CImpactManager::Draw");
  second_effects.DrawAll(camera);
  DrawShellCases();
}

int32_t CImpactManager::DrawShellCases() {
  CRenderer* renderer = GetRenderer();
  if (shell_model == nullptr || renderer == nullptr || shell_cases.Count() == 0) return 0;
  const uint32_t saved = renderer->TintColour();
  int32_t drawn = 0;
  for (CShellCasing* shell : shell_cases) {
    const float opacity = std::max(0.0f, std::min(1.0f, shell->Opacity()));
    const auto alpha = static_cast<uint32_t>(opacity * 255.0f);
    // Only the alpha byte is replaced, so the cases keep the colour of the current tint. An
    // opacity of 0.5 becomes 127. The saved tint is put back after the loop, or whatever is drawn
    // next would fade like the last case.
    renderer->SetTintColour((saved & 0x00FFFFFFu) | alpha << 24);
    // All cases share one model, drawn again at each case's own matrix.
    shell_model->RenderAt(&shell->World(), 0);
    ++drawn;
  }
  renderer->SetTintColour(saved);
  return drawn;
}

void CImpactManager::DrawWorldPass(const VornCamera* camera) {
  const CRenderer* renderer = GetRenderer();
  // The shadows take the main camera, not the one passed in for the effects, and are drawn before
  // them.
  CSimpleShadow::Get().Draw(renderer != nullptr ? renderer->MainCamera() : nullptr);
  first_effects.DrawAll(camera);
  CFly::DrawAll(camera);
  CGnat::DrawAll(camera);
}

void CImpactManager::DrawMarks(const VornCamera* camera) {
  TraceCall("CImpactManager::DrawMarks");
  DrawWorldPass(camera);
}

void CImpactManager::MarkerPoints(const Vector3& centre, float bottomRadius, float topRadius, float height,
                                  Vector3 (&out)[kMarkerPoints]) const {
  for (int i = 0; i < kMarkerPoints; ++i) {
    const Vector3& p = ring_[i];
    const bool top = (i & 1) != 0;
    const float radius = top ? topRadius : bottomRadius;
    // The ring has radius 1, so each edge is scaled by its own radius and the wall may slope.
    // About the origin, with radii 2 and 1 and height 3, the first pair becomes (2,0,0) and
    // (1,3,0).
    out[i] = Vector3{centre.x + p.x * radius, centre.y + (top ? height : 0.0f), centre.z + p.z * radius};
  }
}

void CImpactManager::DrawMarkerCylinder(const Vector3& centre, float bottomRadius, float topRadius,
                                        float height, uint32_t bottomColour, uint32_t topColour) {
  CRenderer* renderer = GetRenderer();
  if (!marker_built_ || renderer == nullptr) return;
  MarkerResources& marker = Marker();
  // Created on first use. If creation fails the pointer stays null, so the next call tries again.
  if (marker.material == nullptr) {
    MaterialDesc desc;
    MakeDescriptor8(0, &desc, CrcString(0, "Effects::Cylinder"), 0x70, 0, nullptr);
    marker.material = renderer->CreateMaterial(desc);
    if (marker.material == nullptr) return;
    const StatePair* stages[kStateStages] = {nullptr, nullptr, nullptr, nullptr};
    const StateBlock* block = renderer->FindStateBlock(0x70, kMarkerRender, stages);
    for (const StateBlock*& b : marker.material->stateBlocks) b = block;
  }
  if (marker.primitive == nullptr) marker.primitive = new CRenderPrimitive;
  Vector3 points[kMarkerPoints];
  MarkerPoints(centre, bottomRadius, topRadius, height, points);
  CRenderPrimitive& primitive = *marker.primitive;
  primitive.formatWord = 0x10;
  primitive.type = CRenderPrimitive::kTriangleStrip;
  primitive.SetVertexCount(kMarkerPoints);
  primitive.indexCount = 0;
  RenderItem item;
  // The vertices are written anew for each cylinder, since a single primitive serves them all. A
  // failed lock returns before Unlock and draws nothing.
  if (!primitive.Lock(CRenderPrimitive::kLockNew, &item)) return;
  const VertexCursor& position = item.cursors[RenderItem::kPosition];
  const VertexCursor& diffuse = item.cursors[RenderItem::kDiffuse];
  for (uint32_t i = 0; i < static_cast<uint32_t>(kMarkerPoints); ++i) {
    const uint32_t colour = (i & 1) != 0 ? topColour : bottomColour;
    // Positions and colours may be interleaved, so each is stepped by its own stride; a channel
    // without an address is skipped.
    if (position.address != nullptr) std::memcpy(position.address + i * position.stride, &points[i], 12);
    if (diffuse.address != nullptr) std::memcpy(diffuse.address + i * diffuse.stride, &colour, 4);
  }
  primitive.Unlock();
  // The points are already in world space, so the world matrix must be the identity or the
  // cylinder would be moved twice.
  renderer->PushMatrixConstants(Mat4Identity(), 1);
  // Both faces of the wall.
  renderer->SetStateValue(kCullState, kCullClockwise);
  renderer->DrawPrimitive(primitive, marker.material);
  renderer->SetStateValue(kCullState, kCullAntiClockwise);
  renderer->DrawPrimitive(primitive, marker.material);
}
