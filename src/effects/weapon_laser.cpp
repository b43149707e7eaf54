/*
 * Turns a weapon's target into a drawn laser beam. Update looks the target up by id and eases an
 * intensity and an aim direction; Draw mixes that direction with the muzzle's X axis, shortens the
 * line with a ray cast, has LaserBeamPoints sample it and writes the samples as one triangle
 * strip. The lasers share one material, made when a draw first needs it and released with the last
 * laser. After DropWeapon a laser still exists but neither advances nor draws.
 */
#include "effects/weapon_laser.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ai/ai_actor.h"
#include "ai/ai_soldier.h"
#include "characters/human.h"
#include "core/debug/call_trace.h"
#include "core/math/matrix_ops.h"
#include "core/math/vector3_arith.h"
#include "core/math/value_noise.h"
#include "core/serial/serializable.h"
#include "core/text/crc_string.h"
#include "effects/float_to_int.h"
#include "physics/physics_manager.h"
#include "render/material.h"
#include "render/render_primitive.h"
#include "render/renderer.h"
#include "render/state_cache.h"
#include "render/vorn_camera.h"
#include "world/core.h"
#include "world/game_object.h"
#include "world/weapon.h"

CMaterial* CWeaponLaser::material_ = nullptr;
int32_t CWeaponLaser::live_ = 0;

namespace weapon_laser_detail {

// The phase of the next laser made.
float g_laser_counter = 0.0f;
constexpr float kBeamWidth = 0.025f;
constexpr float kShortestBeam = 0.1f;
// A cosine, so a beam swung more than about 37 degrees from the barrel is not drawn.
constexpr float kLeastAlignment = 0.8f;
constexpr uint32_t kLaserRayLayer = 14;
// Blending by source alpha, fog on, depth test without writes.
constexpr StatePair kLaserStates[] = {{13, 1}, {14, 0x302}, {15, 0x303}, {20, 1}, {36, 0}, {6, 1}, {7, 0}, {0, 0}};
constexpr uint32_t kLaserMaterialKind = 0xB0;
// Position (3 floats) and diffuse colour.
constexpr uint32_t kLaserFormat = 0x10;

// World matrices keep their axes in rows: elements 12 to 14 are the position, 0 to 2 the X axis.
Vector3 Translation(const VornObject* node) { return {node->world.m[12], node->world.m[13], node->world.m[14]}; }
Vector3 XAxis(const VornObject* node) { return {node->world.m[0], node->world.m[1], node->world.m[2]}; }

}  // namespace weapon_laser_detail

// The added 2 keeps the dot visible at the eye: distance 0 gives about 0.026, just over the beam's
// own width, and distance 10 about 0.063.
float LaserDotWidth(float camera_distance) { return std::sqrt((camera_distance + 2.0f) * 0.00033333333f); }

// The noise is sampled on x and z at 250 steps per unit, and k slides both. Squaring favours dim
// values: s = 128 gives 32, and the largest s, 255, gives 127.
uint32_t LaserShimmerAlpha(const Vector3& point, float k) {
  const int32_t x = SaturatingTruncate<int32_t>(point.x * 250.0f + k);
  const int32_t z = SaturatingTruncate<int32_t>(point.z * 250.0f + k);
  const uint32_t s = (ValueNoise32(x, z) + ValueNoise64(x, z) + ValueNoise128(x, z)) % 256u;
  return s * s / 512u;
}

void LaserBeamPoints(const Vector3& origin, const Vector3& d, float length, float end_width, float phase,
                     std::vector<LaserBeamPoint>* out) {
  using namespace weapon_laser_detail;
  out->clear();
  // Length 10 gives 22 points, and from 63 on the cap of 128 holds. The minimum of two keeps the
  // divisor n - 1 above zero.
  const int32_t n =
      std::clamp(2 + SaturatingTruncate<int32_t>(2.0f * length), 2, static_cast<int32_t>(CWeaponLaser::kMaxPoints));
  // A sine makes the pattern slide back and forth, by at most 350 / 250 = 1.4 units each way.
  const float k = std::sin(phase) * 350.0f;
  const float last = static_cast<float>(n - 1);
  for (int32_t i = 0; i < n; ++i) {
    const bool end = i == n - 1;
    // The last point stops a tenth of a step short, at t = 0.9 for two points, so the dot lies in
    // front of the surface hit.
    const float t = end ? (static_cast<float>(n - 2) + 0.9f) / last : static_cast<float>(i) / last;
    LaserBeamPoint p;
    p.position = vec3::Add(origin, vec3::Scale(d, length * t));
    p.width = end ? end_width : kBeamWidth;
    p.alpha = end ? 255u : LaserShimmerAlpha(p.position, k);
    out->push_back(p);
  }
}

// Phases 5 apart keep lasers made together from shimmering in step.
CWeaponLaser::CWeaponLaser(CWeapon* weapon, VornObject* muzzle) : weapon_(weapon), muzzle_(muzzle) {
  weapon_laser_detail::g_laser_counter += 5.0f;
  phase_ = weapon_laser_detail::g_laser_counter;
  ++live_;
}

CWeaponLaser::~CWeaponLaser() {
  // The weapon may point at another laser by now, and that link must stay.
  if (weapon_ != nullptr && weapon_->laserEffect == this) weapon_->laserEffect = nullptr;
  if (--live_ <= 0) {
    live_ = 0;
    ReleaseMaterial();
  }
}

void CWeaponLaser::ReleaseMaterial() {
  if (material_ != nullptr) material_->Release();
  material_ = nullptr;
}

// Null clears the target too, and the timer restarts in either case.
void CWeaponLaser::PointAt(CGameObject* unit) {
  target_id_ = unit != nullptr ? CSerializable::GetId(unit) : 0;
  timer_ = 0.0f;
}

// Both pointers are cleared because Draw tests only the muzzle and the destructor only the weapon.
void CWeaponLaser::DropWeapon() {
  weapon_ = nullptr;
  muzzle_ = nullptr;
  enabled_ = false;
}

bool CWeaponLaser::Update(float seconds) {
  using namespace weapon_laser_detail;
  if (weapon_ == nullptr || muzzle_ == nullptr) return true;
  timer_ += seconds;
  if (timer_ > kTargetHold) target_id_ = 0;
  float x = 1.0f;
  // Full for half a second after PointAt, then falling to 0 at 1.25 s; at 0.8 s it is 0.6. It can
  // only raise the intensity, by a tenth of the gap per call.
  if (timer_ > 0.5f) x = std::clamp(1.0f - (timer_ - 0.5f) * 1.3333334f, 0.0f, 1.0f);
  if (x > intensity_) intensity_ = intensity_ * 0.9f + x * 0.1f;
  // The target by id: a unit gone since is no target.
  // The target is a unit's core or its character.
  CSerializable* target = target_id_ != 0 ? CSerializable::FindById(target_id_) : nullptr;
  CHuman* human = nullptr;
  const CAIActor* actor = nullptr;
  if (auto* core = dynamic_cast<CCore*>(target)) {
    human = core->GetHuman();
    actor = core->GetAIActor();
  } else if (auto* character = dynamic_cast<CHuman*>(target)) {
    human = character;
    actor = character->AISoldier();
  }
  const bool alive = actor != nullptr && actor->AsSoldier() != nullptr && human != nullptr && human->HealthState() < 2;
  // Full brightness takes about half a second to reach and 2.45 s to lose. The 0.98 cap leaves the
  // barrel's axis a small share in Draw's mix.
  intensity_ = std::clamp(alive ? intensity_ + seconds * 2.0f : intensity_ - seconds * 0.4f, 0.0f, kMaxIntensity);
  if (human != nullptr) {
    const VornObject* bone = human->BoneNode(kAimBone);
    const Vector3 aim = bone != nullptr ? Translation(bone) : human->WorldPosition();
    const Vector3 u = vec3::Unit(vec3::Sub(aim, Translation(muzzle_)));
    // The smoothed sum is not of unit length; Draw normalises the mix. Without a human it keeps
    // its last value, so the beam swings back gradually as the intensity falls.
    aim_direction_ = vec3::Add(vec3::Scale(aim_direction_, 0.9f), vec3::Scale(u, 0.1f));
  }
  phase_ += seconds;
  return true;
}

// A failure is not remembered, so the next draw tries again.
CMaterial* CWeaponLaser::AcquireMaterial() {
  using namespace weapon_laser_detail;
  if (material_ != nullptr) return material_;
  CRenderer* renderer = GetRenderer();
  if (renderer == nullptr) return nullptr;
  MaterialDesc desc;
  MakeDescriptor8(0, &desc, CrcString(0, "LaserMat"), kLaserMaterialKind, 0, nullptr);
  material_ = renderer->CreateMaterial(desc);
  if (material_ == nullptr) return nullptr;
  const StatePair* stages[kStateStages] = {nullptr, nullptr, nullptr, nullptr};
  const StateBlock* block = renderer->FindStateBlock(kLaserMaterialKind, kLaserStates, stages);
  for (const StateBlock*& b : material_->stateBlocks) b = block;
  return material_;
}

void CWeaponLaser::Draw(const VornCamera* camera) {
  using namespace weapon_laser_detail;
  // Cleared before the early returns, so a skipped draw reports no points and no dot.
  last_points_ = 0;
  last_dot_ = false;
  if (!enabled_ || muzzle_ == nullptr) return;
  TraceCall("CWeaponLaser::Draw");
  const Vector3 o = Translation(muzzle_);
  const Vector3 a = XAxis(muzzle_);
  const Vector3 d = vec3::Unit(vec3::Add(vec3::Scale(a, 1.0f - intensity_), vec3::Scale(aim_direction_, intensity_)));
  Vector3 end = vec3::Add(o, vec3::Scale(d, kBeamLength));
  // Stored before the alignment test, so Point() is refreshed even when the beam is then not
  // drawn.
  end_point_ = end;
  if (vec3::Dot(d, a) < kLeastAlignment) return;
  RayHit hit;
  const Vector4 from{o.x, o.y, o.z, 1.0f}, to{end.x, end.y, end.z, 1.0f};
  bool dot = false;
  if (CPhysicsManager::Get().CastRay(&from, &to, &hit, kLaserRayLayer, 0)) {
    end = hit.point;
    end_point_ = end;
    dot = true;
  }
  const float length = vec3::Length(vec3::Sub(end, o));
  if (length < kShortestBeam) return;
  CRenderer* renderer = GetRenderer();
  if (camera == nullptr && renderer != nullptr) camera = renderer->CurrentCamera();
  const Vector3 eye = camera != nullptr ? Vector3{camera->world.m[12], camera->world.m[13], camera->world.m[14]} : o;
  // With no surface hit the end width is 0 and the beam tapers to nothing.
  const float end_width = dot ? LaserDotWidth(vec3::Length(vec3::Sub(eye, end))) : 0.0f;
  std::vector<LaserBeamPoint> points;
  LaserBeamPoints(o, d, length, end_width, phase_, &points);
  last_points_ = static_cast<int32_t>(points.size());
  last_dot_ = dot;
  ++draws_;
  if (renderer == nullptr || AcquireMaterial() == nullptr) return;
  const uint32_t n = static_cast<uint32_t>(points.size());
  auto* primitive = new CRenderPrimitive;
  primitive->formatWord = kLaserFormat;
  primitive->type = CRenderPrimitive::kTriangleStrip;
  // Each point gives two vertices to the vertical ribbon and two to the horizontal one, at most
  // 512 in all.
  primitive->SetVertexCount(4 * n);
  primitive->indexCount = 0;
  RenderItem item;
  if (primitive->Lock(CRenderPrimitive::kLockNew, &item)) {
    const VertexCursor& position = item.cursors[RenderItem::kPosition];
    const VertexCursor& diffuse = item.cursors[RenderItem::kDiffuse];
    uint32_t v = 0;
    auto put = [&](const Vector3& p, uint32_t alpha) {
      const uint32_t colour = (alpha << 24) | (255u << 16) | (20u << 8) | 20u;
      if (position.address != nullptr) std::memcpy(position.address + v * position.stride, &p, 12);
      if (diffuse.address != nullptr) std::memcpy(diffuse.address + v * diffuse.stride, &colour, 4);
      ++v;
    };
    // A vertical ribbon out, a horizontal one back.
    for (const LaserBeamPoint& p : points) {
      put(vec3::Sub(p.position, Vector3{0.0f, p.width * 0.5f, 0.0f}), p.alpha);
      put(vec3::Add(p.position, Vector3{0.0f, p.width * 0.5f, 0.0f}), p.alpha);
    }
    const Vector3 h = vec3::Unit(Vector3{d.z, 0.0f, -d.x});
    // Walking back from the far end lets the second ribbon continue the same strip without a
    // restart.
    for (uint32_t i = n; i-- > 0;) {
      const LaserBeamPoint& p = points[i];
      put(vec3::Sub(p.position, vec3::Scale(h, p.width * 0.5f)), p.alpha);
      put(vec3::Add(p.position, vec3::Scale(h, p.width * 0.5f)), p.alpha);
    }
    primitive->Unlock();
    // The vertices are already in world space, hence the identity matrix.
    renderer->PushMatrixConstants(Mat4Identity(), 1);
    renderer->DrawPrimitive(*primitive, material_);
  }
  primitive->Release();
}
