#include "effects/impacts/shell_casing.h"

#include <cmath>

#include "audio/positional_sound.h"
#include "core/math/matrix_ops.h"
#include "core/math/vector3_arith.h"
#include "core/text/crc_string.h"
#include "core/time/game_random.h"
#include "physics/collision_layers.h"
#include "physics/physics_manager.h"

int32_t CShellCasing::live = 0;
int32_t CShellCasing::bounceCounter = CShellCasing::kBounceGap;
uint32_t CShellCasing::landingSounds = 0;

namespace {

CRandom& CasingEffectsRandom() { return CGameRandom::Get().Generator(CGameRandom::kParticles); }
float Centred() { return CasingEffectsRandom().NextFloat() - 0.5f; }

// A rotation of `angle` radians about one axis (0 x, 1 y, 2 z), row-vector.
Matrix44 AxisRotation(int axis, float angle) {
  Matrix44 m = *Mat4Identity();
  const float c = std::cos(angle), s = std::sin(angle);
  const int u = (axis + 1) % 3, v = (axis + 2) % 3;
  m.m[u * 4 + u] = c;
  m.m[u * 4 + v] = s;
  m.m[v * 4 + u] = -s;
  m.m[v * 4 + v] = c;
  return m;
}

}  // namespace

CShellCasing::CShellCasing(const Vector3& port, const Matrix44& weapon, const Matrix44& portMatrix, float speed) {
  ++live;
  // 1. Pointing along the weapon, up as the hint.
  const Vector4 direction{weapon.m[0], weapon.m[1], weapon.m[2], 0.0f};
  const Vector4 up{0.0f, 1.0f, 0.0f, 0.0f};
  const Vector4 at = vec3::Point(port);
  MatrixFromDirection(&world_, &direction, &up, &at);
  // 2. Thrown along the port's first axis, scattered a little.
  position_ = port;
  Vector3 v{portMatrix.m[0], portMatrix.m[1], portMatrix.m[2]};
  v.x += Centred() * 0.8f;
  v.y += Centred() * 0.5714286f;
  v.z += Centred() * 0.8f;
  const float length = speed + Centred() * 0.5f;
  const float norm = vec3::Length(v);
  velocity_ = norm > 0.0f ? vec3::Scale(v, length / norm) : Vector3{0.0f, length, 0.0f};
  // 3.
  spin_.x = Centred() * 0.2f;
  spin_.y = Centred() * 0.2f;
  spin_.z = Centred() * 0.2f;
}

CShellCasing::~CShellCasing() { --live; }

void CShellCasing::Release() {
  if (--refs_ <= 0) delete this;
}

void CShellCasing::Step(float seconds) {
  // 1. Lost below the world: it rests there and waits for the budget.
  if (position_.y < kFloor) {
    flags_ |= kResting;
    return;
  }
  CPhysicsManager& physics = CPhysicsManager::Get();
  const bool inWorld = physics.GetWorld() != nullptr;
  const Vector3 old = position_;
  // 2. Resting: every second frame after fifteen, a look whether the world
  // still holds it.
  if ((flags_ & kResting) != 0) {
    const uint8_t before = restCounter_++;
    if (before <= 15 || (restCounter_ & 1) == 0) return;
    position_ = vec3::Add(position_, vec3::Add(vec3::Scale(velocity_, seconds), correction_));
    if (!inWorld) return;
    velocity_.y -= kGravity * seconds;
    correction_ = Vector3{};
    const Vector4 a = vec3::Point(old), b = vec3::Point(position_);
    if (physics.IsLineBlocked(&a, &b, collision_layer::kSightRay, 0)) {
      // The world is in the way: it moves again, from where it lay, so the
      // next step's ray meets the surface rather than starting beyond it.
      position_ = old;
      flags_ &= static_cast<uint8_t>(~kResting);
    }
    return;
  }
  // 3. Moving.
  position_ = vec3::Add(position_, vec3::Add(vec3::Scale(velocity_, seconds), correction_));
  if (!inWorld) return;
  velocity_.y -= kGravity * seconds;
  correction_ = Vector3{};
  const Vector4 a = vec3::Point(old), b = vec3::Point(position_);
  RayHit hit;
  hit.request = 0x3;
  if (!physics.CastRay(&a, &b, &hit, collision_layer::kSightRay, 0)) return;
  // 4. A bounce, unless it is already leaving the surface.
  const Vector3 n = hit.normal;
  const Vector3 moved = vec3::Sub(position_, old);
  if (vec3::Dot(n, moved) > 0.0f) return;
  const float t = -vec3::Dot(n, moved);
  const Vector3 q = vec3::Add(position_, vec3::Scale(n, t));
  velocity_ = vec3::Add(velocity_, vec3::Scale(n, -vec3::Dot(n, velocity_) * 1.2f));
  const bool wasFlying = (flags_ & kFirstFlight) != 0;
  flags_ &= static_cast<uint8_t>(~kFirstFlight);
  if (n.y > 0.8f && vec3::Dot(velocity_, velocity_) < 0.01f) {
    // It lies on the surface it struck, not where the step would have
    // carried it beyond it (from there no ray would ever meet the surface
    // again and the case would sink through the world).
    flags_ |= kResting;
    position_ = vec3::Add(hit.point, vec3::Scale(n, 0.001f));
    world_.m[12] = position_.x;
    world_.m[13] = position_.y;
    world_.m[14] = position_.z;
    return;
  }
  position_ = vec3::Add(hit.point, vec3::Scale(n, 0.001f));
  correction_ = vec3::Sub(q, position_);
  spin_.x = Centred() * 10.0f;
  spin_.y = Centred() * 10.0f;
  spin_.z = Centred() * 10.0f;
  velocity_.x *= 0.75f;
  velocity_.z *= 0.75f;
  // The first landing of one case in eleven is heard.
  if (!wasFlying) return;
  if (bounceCounter == kBounceGap) {
    CSoundSource* source = CSoundSource::Take(CSoundSource::kKindImpact, position_);
    if (source != nullptr) {
      if (source->PlayCue(CrcString(0, kLandingCue))) ++landingSounds;
      source->Release();
    }
    bounceCounter = 0;
  } else {
    ++bounceCounter;
  }
}

void CShellCasing::Turn(float seconds) {
  const Matrix44 x = AxisRotation(0, spin_.x * seconds);
  const Matrix44 y = AxisRotation(1, spin_.y * seconds);
  const Matrix44 z = AxisRotation(2, spin_.z * seconds);
  Matrix44 turned = world_;
  turned.m[12] = turned.m[13] = turned.m[14] = 0.0f;
  Matrix44 spin;
  MatrixMultiply(&spin, &x, &y);
  MatrixMultiply(&spin, &spin, &z);
  MatrixMultiply(&world_, &spin, &turned);
  world_.m[12] = position_.x;
  world_.m[13] = position_.y;
  world_.m[14] = position_.z;
  spin_ = vec3::Scale(spin_, 1.0f - 0.1f * seconds);
}

bool CShellCasing::Update(float seconds, bool overBudget) {
  Step(seconds);
  if ((flags_ & kResting) == 0) Turn(seconds);
  if (overBudget) ++budgetFlags_;
  // Until the budget first asks, the case stays; from then on its two seconds
  // run out whether it still flies, lies, or is back within the budget.
  if (!overBudget && life_ == kExpirySeconds) return true;
  life_ -= seconds;
  return life_ > 0.0f;
}
