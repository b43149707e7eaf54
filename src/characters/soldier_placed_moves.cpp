// Moves that put the soldier on an exact spot: the breach up or down a
// staircase, the recovery into the kneeling recover pose (turning on the spot
// or stepping sideways to a point), and the hold clip an action leaves the
// soldier in. The spot is found on the ground below (or just above) the
// point asked for.
#include <cmath>

#include "characters/animation/anim_command.h"
#include "characters/animation/anim_set_list.h"
#include "characters/soldier.h"
#include "core/debug/log.h"
#include "core/math/angles.h"
#include "physics/character_mover.h"
#include "physics/physics_manager.h"

namespace {

// The recover pose every recovery ends in.
constexpr int32_t kRecoverPose = 22;
// The breach's pose.
constexpr int32_t kBreachPose = 3;
// A sideways distance d reaches the recover point between step s and s + 1
// when d < kStepEnds[s]; the mix runs over one step's 0.24.
constexpr float kStepEnds[3] = {0.48f, 0.72f, 0.96f};
constexpr float kStepLength = 0.24f;
constexpr float kStepMixRate = 4.1666667f;
constexpr float kStepSideScale = 0.7071136f;

constexpr uint32_t kBreachClips[2][2] = {
    {CrcStringConst("sld1_stairs_breachUPRight"), CrcStringConst("sld1_stairs_breachUPLeft")},
    {CrcStringConst("sld1_stairs_breachDOWNRight"), CrcStringConst("sld1_stairs_breachDOWNLeft")}};

}  // namespace

CSoldier::RecoverSteps CSoldier::RecoverStepsFor(float distance) {
  const float d = distance * kStepSideScale;
  RecoverSteps steps;
  steps.first = 3;
  float x = d - kStepEnds[2];
  for (int32_t s = 0; s < 3; ++s) {
    if (d < kStepEnds[s]) {
      steps.first = s;
      x = d - (s == 0 ? kStepLength : kStepEnds[s - 1]);
      break;
    }
  }
  float mix = x * kStepMixRate;
  if (!(mix >= 0.0f)) mix = 0.0f;
  if (mix > 1.0f) mix = 1.0f;
  steps.mix = mix;
  return steps;
}

void CSoldier::PlaceOnGround(const Vector3& point, const Vector3& direction) {
  if (direction.x != 0.0f || direction.z != 0.0f) heading_ = Atan2f(direction.x, direction.z);
  // Upward from just below the point, on the walking layer first.
  const Vector4 from{point.x, point.y - 0.5f, point.z, 1.0f};
  const Vector4 to{point.x, point.y + 0.6f, point.z, 1.0f};
  RayHit hit;
  hit.request = 0x1;
  float height = point.y;
  if (CPhysicsManager::Get().CastRay(&from, &to, &hit, 12, 0) ||
      CPhysicsManager::Get().CastRay(&from, &to, &hit, 11, 0))
    height = hit.point.y;
  const Vector3 at{point.x, height, point.z};
  // The root bone follows the soldier's node, so placing the node leaves
  // no blend from the old place.
  SetPositionAndHeading(at);
  UpdateWorldMatrix(true);
  if (mover_ != nullptr) mover_->SetPosition(at);
  neck_cache_id_ = -1;
}

bool CSoldier::PlayStairsBreach(const Vector3& point, const Vector3& direction, bool left) {
  if (health_state_ >= kHealthDown || stairs_state_ == 0) return false;
  if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z)) return false;
  const ClipHandle clip{AnimSet::FindTrack(GetAnimSet(), kBreachClips[stairs_state_ == 1 ? 0 : 1][left ? 1 : 0])};
  if (clip.IsNull()) return false;
  StopMoving();
  PlaceOnGround(point, direction);
  ClearAnimationQueue();
  QueueAnimation(anim_kind::kAction, 22, 1.0f, 0.0f, clip, 0.0f, 1.0f, 1.0f, ClipHandle{});
  ChangePose(kBreachPose, kBreachPose, 0, 0, 0.0f, 0.0f);
  SetPose(kBreachPose);
  LOG_DEBUG("anim", "soldier 0x%08X breaches the stairs %s (%s)", NameHash(), stairs_state_ == 1 ? "up" : "down",
            left ? "left" : "right");
  return true;
}

bool CSoldier::PlayRecover(int32_t row, const Vector3& point, const Vector3& direction) {
  if (health_state_ >= kHealthDown || FrontIsMoving() || row < 0 || row > 3) return false;
  if (row < 2) {
    const ClipHandle clip = soldier_graph::Recover(row, 0);
    if (clip.IsNull()) return false;
    ClearAnimationQueue();
    QueueChoice(anim_kind::kAction, kRecoverPose, 1.0f, 0.0f, clip, soldier_graph::Recover(row, 1),
                alternate_weight_);
  } else {
    if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z)) return false;
    const float dx = point.x - position_.x;
    const float dz = point.z - position_.z;
    const RecoverSteps steps = RecoverStepsFor(std::sqrt(dx * dx + dz * dz));
    const ClipHandle first = soldier_graph::Recover(row, steps.first);
    if (first.IsNull()) return false;
    PlaceOnGround(point, direction);
    ClearAnimationQueue();
    QueueChoice(anim_kind::kAction, kRecoverPose, 1.0f, 0.0f, first, soldier_graph::Recover(row, steps.first + 1),
                steps.mix);
  }
  ChangePose(kRecoverPose, kRecoverPose, 0, 0, 0.0f, 0.0f);
  SetPose(kRecoverPose);
  LOG_DEBUG("anim", "soldier 0x%08X recovers (row %d)", NameHash(), row);
  return true;
}

bool CSoldier::SetHoldClip(uint32_t clipHash, uint32_t fallbackSet) {
  if (clipHash == 0) {
    hold_clip_ = ClipHandle{};
    return true;
  }
  ClipHandle clip{AnimSet::FindTrack(GetAnimSet(), clipHash)};
  if (clip.IsNull() && fallbackSet != 0) {
    scene_set_hash_ = fallbackSet;
    clip = ClipHandle{AnimSet::FindTrack(FindAnimSet(fallbackSet), clipHash)};
  }
  hold_clip_ = clip;
  return !clip.IsNull();
}
