// The per-frame animation update of a character: the front command's play
// time advances (its end restarts a loop or removes the command), then the
// pose of bones 1 to B - 1 is composed. A civilian's pose is its front clip,
// mix clip and the blends into and out of the command; a soldier's adds the
// aim offset, two overlay layers and the weapon pose, leaves the finger and
// toe bones at rest far from the camera and puts the left hand on the
// weapon. Bone 0, the scene root, is never written.
#include <cmath>

#include "characters/animation/anim_page_cache.h"
#include "characters/animation/anim_set_list.h"
#include "characters/human.h"
#include "characters/soldier.h"
#include "core/math/angles.h"
#include "core/math/quaternion_ops.h"
#include "core/math/vector3_arith.h"
#include "physics/physics_manager.h"
#include "render/renderer.h"
#include "render/vorn_camera.h"
#include "world/weapon.h"
#include "world/weapon_record.h"

namespace {

struct BonePose {
  Vector3 position;
  Quaternion rotation;
};

BonePose Sample(const TrackRt* clip, int32_t bone, const AnimBone& rest, float fraction) {
  // Channels are indexed by bone number. A null clip, a clip that is not resident or a bone beyond
  // its channels gives a null channel, and the samplers then return the rest pose.
  const uint8_t* channel = AnimTrack::GetChannel(clip, bone);
  return BonePose{AnimTrack::SamplePosition(channel, fraction, rest.rest_position),
                  AnimTrack::SampleRotation(channel, fraction, rest.rest_rotation)};
}

// A blended toward B by w.
BonePose Blend(const BonePose& a, const BonePose& b, float w) {
  // The weight is not clamped here; callers keep it in range. For positions, x of 2 and 6 at w =
  // 0.25 gives 3.
  BonePose out;
  out.position =
      Vector3{(1.0f - w) * a.position.x + w * b.position.x, (1.0f - w) * a.position.y + w * b.position.y,
              (1.0f - w) * a.position.z + w * b.position.z};
  QuaternionSlerp(&out.rotation, &b.rotation, &a.rotation, w);
  return out;
}

void Map(const TrackRt* clip) {
  // Asks the page cache for the clip before bones are sampled, since Sample shows the rest pose
  // for a track without resident data. The cast is needed because mapping changes the track's
  // residency fields.
  if (clip != nullptr) CAnimPageCache::Get().MapBlock(const_cast<TrackRt*>(clip));
}

// Bone i blended in from the blend source while the command blends in (the
// source follows the result while it does not), then toward the first frame
// of `next` by h when the command blends out into it.
BonePose BlendInAndOut(BonePose pose, const CAnimCommand& c, const CAnimCommand* next, float h, int32_t i,
                       const AnimBone& rest, Vector3* sourcePositions, Quaternion* sourceRotations) {
  if (c.blend_in > 0.0f) {
    // Blend lengths count in quarter units: a blend_in of 2.0 lasts 0.5 of play time. The source
    // is left unwritten during the blend, so it keeps the pose the blend started from.
    const float g = c.time / (c.blend_in * 0.25f);
    if (g < 1.0f && sourcePositions != nullptr)
      pose = Blend(BonePose{sourcePositions[i], sourceRotations[i]}, pose, g);
  } else if (sourcePositions != nullptr) {
    // Recorded before the blend toward `next` below, so the source holds this command's own pose.
    sourcePositions[i] = pose.position;
    sourceRotations[i] = pose.rotation;
  }
  if (next != nullptr) {
    // The next command is sampled at its first frame, with its own mix applied, because that is
    // the pose it will open with.
    BonePose first = Sample(next->clip, i, rest, 0.0f);
    if (next->mix > 0.0f && next->mix_clip != nullptr)
      first = Blend(first, Sample(next->mix_clip, i, rest, 0.0f), next->mix);
    // Here h runs from 1 down to 0: at 1 the pose stands alone and at 0 it has become the next
    // command's first frame.
    pose = Blend(first, pose, h);
  }
  return pose;
}

}  // namespace

void CHuman::EvaluatePose() {
  const CAnimCommand* c = queue_head_;
  const AnimSet* set = GetAnimSet();
  const int32_t bones = BoneCount();
  // With nothing to play the bone arrays are left alone, so the last pose stays.
  if (c == nullptr || set == nullptr || bones < 2) return;
  Map(c->clip);
  const bool mixed = c->mix > 0.0f && c->mix_clip != nullptr;
  if (mixed) Map(c->mix_clip);
  const CAnimCommand* next = c->next;
  const bool blendOut = c->blend_out > 0.0f && next != nullptr;
  float h = 1.0f;
  if (blendOut) {
    // The remaining time over the blend length. With length 2.0, time 1.75 and blend_out 2.0 this
    // is 0.25 / 0.5 = 0.5; values of 1 and above mean the blend has not begun.
    h = (c->length - c->time) / (c->blend_out * 0.25f);
    if (h < 1.0f) {
      Map(next->clip);
      if (next->mix > 0.0f && next->mix_clip != nullptr) Map(next->mix_clip);
    }
  }
  // A command without length is sampled at its first frame, which also avoids a division by zero.
  const float f = c->length > 0.0f ? c->time / c->length : 0.0f;
  for (int32_t i = 1; i < bones; ++i) {
    const AnimBone& rest = set->bones[i];
    BonePose pose = Sample(c->clip, i, rest, f);
    if (mixed) pose = Blend(pose, Sample(c->mix_clip, i, rest, f), c->mix);
    pose = BlendInAndOut(pose, *c, blendOut && h < 1.0f ? next : nullptr, h, i, rest, blend_positions_,
                         blend_rotations_);
    BonePositions()[i] = pose.position;
    BoneRotations()[i] = pose.rotation;
  }
}

void CHuman::UpdateAnimation(float dt) {
  if (queue_head_ == nullptr) return;
  // Only locomotion is scaled by the movement speed; other commands run at the plain frame time.
  if (IsLocomotionKind(queue_head_->kind)) dt *= locomotion_speed_;
  AdvanceAnimationQueue();
  float t = queue_head_->time + dt;
  // A command without length ends at once; a loop without length holds.
  if (!(queue_head_->length > 0.0f) && IsLoopingKind(queue_head_->kind)) t = 0.0f;
  if (t >= queue_head_->length && (queue_head_->length > 0.0f || !IsLoopingKind(queue_head_->kind))) {
    // The time past the end carries over. With length 1.0, time 0.95 and dt 0.1, the clip is first
    // advanced to 1.0 and the command that follows is then advanced to 0.05.
    t -= queue_head_->length;
    AdvanceClipTime(queue_head_->length);
    // While attached_ is set, the command is neither restarted nor removed. The head is tested
    // again because AdvanceClipTime may have changed the queue.
    if (attached_ == 0 && queue_head_ != nullptr) {
      if (IsLoopingKind(queue_head_->kind)) {
        queue_head_->time = 0.0f;
        // Blending belongs to the first pass only. A blend_in left set would fade in again at each
        // restart and would keep the blend source from following the pose.
        queue_head_->blend_in = 0.0f;
        queue_head_->blend_out = 0.0f;
      } else {
        PopAnimationCommand();
        AdvanceAnimationQueue();
      }
    }
    // The last command may just have been popped; the bones then keep their last pose.
    if (queue_head_ == nullptr) return;
  }
  AdvanceClipTime(t);
  EvaluatePose();
}

// ---------------------------------------------------------------------------
// The soldier's update.

namespace {

using namespace soldier_graph;

constexpr uint32_t kMedicCarryUpStairs = CrcStringConst("sld1_medicCarry_UpStairs");
constexpr uint32_t kRightGrabBone = CrcStringConst("Right_Grab_Bone");
constexpr uint32_t kLeftGrabBone = CrcStringConst("Left_Grab_Bone");
// Compared with distance divided by zoom: a node 12 units away counts as far at zoom 2 (6.0) but
// not at zoom 3 (4.0).
constexpr float kFarDistance = 5.0f;
// Below these the arm solver has no plane or no reach to work with.
constexpr float kSolverEpsilon = 1.0e-6f;

// The quaternion product a * b. Order matters, and the layer and arm code below depend on it.
Quaternion Multiply(const Quaternion& a, const Quaternion& b) {
  return Quaternion{
      a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
      a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
// Equals the inverse only for unit quaternions, so callers have to pass normalised rotations.
Quaternion Conjugate(const Quaternion& q) { return Quaternion{-q.x, -q.y, -q.z, q.w}; }

// Layer L(f) added over its reference L(r).
BonePose AddLayer(const BonePose& base, const BonePose& reference, const BonePose& layer) {
  // Only the layer's change from its reference is added: base 5, reference 2 and layer 3 give 6,
  // and a layer equal to its reference changes nothing. The rotation does the same by undoing the
  // reference before applying the layer.
  BonePose out;
  out.position = Vector3{base.position.x - reference.position.x + layer.position.x,
                         base.position.y - reference.position.y + layer.position.y,
                         base.position.z - reference.position.z + layer.position.z};
  out.rotation = Multiply(Multiply(base.rotation, Conjugate(reference.rotation)), layer.rotation);
  return out;
}

// NaN fails both tests and passes through unchanged.
float Clamp1(float v) { return v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v); }

using vec3::Sub;
using vec3::Add;
using vec3::Scale;
using vec3::Dot;
Vector3 Cross(const Vector3& a, const Vector3& b) {
  return Vector3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Len(const Vector3& a) { return std::sqrt(Dot(a, a)); }

// The rotation by t about the unit axis n.
Quaternion AxisTurn(const Vector3& n, float t) {
  // A quaternion holds half the turning angle, hence the halved t. The axis must have unit length
  // or the result is not a rotation.
  const float s = Sinf(t * 0.5f);
  return Quaternion{n.x * s, n.y * s, n.z * s, Cosf(t * 0.5f)};
}

bool IsPitchKind(int32_t kind) { return !AimPitchClip(kind, 0).IsNull(); }

// The far test: the node's distance from the current camera over the
// camera's zoom is above 5.0 (false without a camera or node).
bool FarFromCamera(const VornObject* node) {
  CRenderer* renderer = GetRenderer();
  if (renderer == nullptr || node == nullptr) return false;
  const VornCamera* camera =
      renderer->CurrentCamera() != nullptr ? renderer->CurrentCamera() : renderer->RenderCamera();
  // The negated test also rejects a NaN zoom before it is used as a divisor.
  if (camera == nullptr || !(camera->zoom > 0.0f)) return false;
  const float* e = camera->world.Row(3);
  const float* n = node->world.Row(3);
  const float dx = e[0] - n[0], dy = e[1] - n[1], dz = e[2] - n[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz) / camera->zoom > kFarDistance;
}

// The carried body's clip of a carrier's clip through the name map: the
// cinematic library set the soldier's scene clips come from when it is
// loaded, else (or when it lacks the clip) the soldier's own set; null when
// neither has it.
const TrackRt* CarryBodyByName(const AnimSet* sceneSet, const AnimSet* ownSet, uint32_t hash) {
  const TrackRt* track = sceneSet != nullptr ? AnimSet::FindTrack(sceneSet, hash) : nullptr;
  if (track == nullptr && ownSet != nullptr) track = AnimSet::FindTrack(ownSet, hash);
  return track;
}

}  // namespace

float CSoldier::MeasureSlope() const {
  const VornObject* cog = bone_node_slots_[kBoneNodeCog];
  const float* pr = cog != nullptr ? cog->world.Row(3) : nullptr;
  const Vector3 p = pr != nullptr ? Vector3{pr[0], pr[1], pr[2]} : position_;
  // Row 2 of the world matrix serves as the forward direction for the probe ahead of the body.
  const float* fr = world.Row(2);
  const Vector3 f{fr[0], fr[1], fr[2]};
  const Vector4 a{p.x + f.x, p.y + f.y + 0.2f, p.z + f.z, 1.0f};
  const Vector4 b{p.x + f.x, p.y + f.y - 0.5f, p.z + f.z, 1.0f};
  const Vector4 g{p.x, p.y - 1.1f, p.z, 1.0f};
  RayHit hit;
  hit.request = 0x1;
  // The first ray drops 0.7 from a point ahead, from 0.2 above the body's centre to 0.5 below it.
  // If it meets nothing, the second runs from its lower end back to a point 1.1 beneath the
  // centre.
  bool found = CPhysicsManager::Get().CastRay(&a, &b, &hit, 12, 0);
  if (!found) found = CPhysicsManager::Get().CastRay(&b, &g, &hit, 12, 0);
  if (!found) return 1.0f;
  const Vector3 d = Sub(hit.point, p);
  const float length = Len(d);
  if (!(length > 0.0f)) return 1.0f;
  // The factor is 2 / pi, so a drop angle of 0 to 90 degrees maps to 0 to 1. A hit 1 ahead and 0.5
  // below gives asin(0.447) * 0.6366, about 0.30; a hit straight below gives 1. Hits above the
  // centre come out negative and are raised to 0.
  float value = Asinf(Clamp1((p.y - hit.point.y) / length)) * 0.6366197f;
  if (value < 0.0f) value = 0.0f;
  if (value > 1.0f) value = 1.0f;
  return value;
}

Vector3 CSoldier::GetNeckPosition() {
  const VornObject* neck = bone_node_slots_[kBoneNodeUpperNeck];
  const float* r = neck != nullptr ? neck->world.Row(3) : nullptr;
  const Vector3 now = r != nullptr ? Vector3{r[0], r[1], r[2]} : position_;
  if (queue_head_ != nullptr && queue_head_->kind == anim_kind::kIdle && ragdoll_active_ == 0) {
    // During an idle command the position is taken once, when the command's id changes, and then
    // held, so the idle motion does not move it.
    if (neck_cache_id_ != queue_head_->id) neck_cache_ = now;
    neck_cache_id_ = queue_head_->id;
    return neck_cache_;
  }
  // Forgetting the id makes the next idle command take a fresh position, even when it has the same
  // id as the last one.
  neck_cache_id_ = -1;
  return now;
}

CSoldier::WeaponLimits CSoldier::CurrentWeaponLimits() const {
  // The held weapon's record: its aim limits in whole degrees and its kind.
  // Without a weapon (or a record) the aim keeps the head's limits.
  WeaponLimits limits;
  if (weapon == nullptr || weapon->record == nullptr) return limits;
  // Tells the caller that the limits come from a record and are not the defaults.
  limits.present = true;
  limits.yaw_limit = weapon->record->aimLimitYaw;
  limits.pitch_limit = weapon->record->aimLimitPitch;
  limits.type = weapon->record->launchKind;
  return limits;
}

// Moves the front command's time on, then builds the pose in a fixed order: base and mix, aim,
// layer 0, weapon action, layer 1, command blends, and last the left arm, which needs the finished
// bones. The queue may empty at several points, so the head is tested again after each call that
// can change it.
void CSoldier::UpdateAnimation(float dt) {
  // 1.
  if (queue_head_ == nullptr) return;
  // 2.
  if (IsLocomotionKind(queue_head_->kind)) dt *= locomotion_speed_;
  // 3.
  AdvanceAnimationQueue();
  // Advancing the queue can leave it empty, and the code below reads the head without further
  // tests.
  if (queue_head_ == nullptr) return;
  // 4.
  float t = queue_head_->time + dt;
  // 5. The front's mix from the slope.
  bool measured = false;
  // The slope at the start of the frame. Both calls of takeMix limit their change against it, so
  // two calls in one frame do not allow a double step.
  const float oldSlope = slope_;
  auto takeMix = [&](bool limit) {
    CAnimCommand* c = queue_head_;
    if (c->mix_mode == 1) {
      c->mix = slope_;
    } else if (c->mix_clip != nullptr && c->mix_clip->id == kMedicCarryUpStairs) {
      float v = MeasureSlope();
      if (limit || measured) {
        // The mix may move by at most 2.0 a second: at dt 0.05 a slope of 0.3 can reach 0.4 at
        // most. A stairs command that only came to the front in this frame takes its measured
        // value without the limit.
        const float step = 2.0f * dt;
        if (v > oldSlope + step) v = oldSlope + step;
        if (v < oldSlope - step) v = oldSlope - step;
      }
      measured = true;
      slope_ = v;
      c->mix = v;
    }
  };
  takeMix(true);
  // 6. The front plays out; a command without length ends at once.
  if (t >= queue_head_->length || !(queue_head_->length > 0.0f)) {
    const float length = queue_head_->length > 0.0f ? queue_head_->length : 0.0f;
    // The time past the end goes to whatever plays next, after the finished clip has been advanced
    // to its full length.
    t -= length;
    // Catches NaN as well as a negative rest.
    if (!(t >= 0.0f)) t = 0.0f;
    AdvanceClipTime(length);
    if (queue_head_ == nullptr) return;
    if (attached_ == 0) {
      if (IsLoopingKind(queue_head_->kind)) {
        // The loop starts over without blends, since its blend-in belongs to the first pass only.
        queue_head_->time = 0.0f;
        queue_head_->blend_in = 0.0f;
        queue_head_->blend_out = 0.0f;
        // A loop without length holds its first frame.
        if (!(length > 0.0f)) t = 0.0f;
      } else {
        PopAnimationCommand();
        AdvanceAnimationQueue();
      }
    }
    if (queue_head_ == nullptr) return;
    // The front may now be another command, whose mix has not been set in this frame.
    takeMix(false);
  }
  // 7.
  AdvanceClipTime(t);
  if (queue_head_ == nullptr) return;
  // 8.
  if (attached_ != 0) return;
  CAnimCommand* c = queue_head_;
  // 9. The carried body takes the pose that goes with the carrier's clip.
  if (CSoldier* body = carried_; body != nullptr && body != this) {
    // The body is sampled at the carrier's own fraction, so the two clips stay in step whatever
    // their lengths.
    const float fraction = c->length > 0.0f ? c->time / c->length : 0.0f;
    const uint32_t id = c->clip != nullptr ? c->clip->id : 0u;
    // The direct table comes first and is the only source that also gives a mix clip; the name
    // hash below is tried when the table has no entry.
    const TrackRt* bodyClip = CarryBodyClip(id).track;
    const TrackRt* bodyMixClip = nullptr;
    float bodyMix = 0.0f;
    if (bodyClip != nullptr) {
      if (c->mix_clip != nullptr) bodyMixClip = CarryBodyClip(c->mix_clip->id).track;
      bodyMix = c->mix;
    } else if (const uint32_t hash = CarryBodyHash(id); hash != 0) {
      const AnimSet* scene = scene_set_hash_ != 0 ? FindAnimSet(scene_set_hash_) : nullptr;
      bodyClip = CarryBodyByName(scene, GetAnimSet(), hash);
    }
    if (bodyClip != nullptr) {
      body->SetBeingCarried(true, true);
      body->EvaluateBodyPose(position_, heading_, bodyClip, bodyMixClip, bodyMix, fraction, dt);
      // The snapped pose fades in from the snapshot over a quarter second.
      if (body->value_n_ < 0.25f) body->value_n_ += dt;
    } else {
      // Without a clip to match the carrier's, the body is not posed here and its carried state is
      // switched off.
      body->SetBeingCarried(false, false);
    }
  }
  // 10. Aim targets.
  float targetYaw = 0.0f;
  float targetPitch = 0.0f;
  if (!aim_disabled) {
    float yawLimit = 0.0f;
    float pitchLimit = 0.0f;
    AimLimits(&yawLimit, &pitchLimit);
    // A limit of zero leaves the target at 0 and avoids the division. Otherwise the angle becomes
    // a share of the limit: half the limit gives 0.5, and beyond it the value stays at 1 or -1.
    if (yawLimit != 0.0f) {
      targetYaw = Clamp1(AngleDifference(heading_, Atan2f(aim_direction_.x, aim_direction_.z)) / yawLimit);
    }
    // The inner clamp keeps the arcsine in its domain when the direction is slightly longer than
    // one unit.
    if (pitchLimit != 0.0f) targetPitch = Clamp1(Asinf(Clamp1(aim_direction_.y)) / pitchLimit);
  }
  // 11. Aim smoothing.
  const int32_t kind = c->kind;
  // In these two weapon transitions the command's clip is not the base pose; it is added as a
  // layer over the idle pose further down.
  const bool weaponPose =
      kind == anim_kind::kWeaponAction && (c->weapon_transition == 8 || c->weapon_transition == 9);
  const bool aims = kind == anim_kind::kIdle || kind == anim_kind::kTurn || IsLocomotionKind(kind) ||
                    kind == anim_kind::kHold || kind == anim_kind::kSceneLoop || weaponPose;
  ClipHandle sweep;
  ClipHandle pitchClip;
  float pitchWeight = 0.0f;
  if (!aims) {
    // Commands that do not aim drop the offset at once, so the next one that aims starts from the
    // centre.
    aim_yaw_ = aim_pitch_ = aim_yaw_rate_ = aim_pitch_rate_ = 0.0f;
  } else {
    // While a mode change is pending the aim is led back to the centre, and the mode switches only
    // when both values are within 0.01 of it. Changing clip sets at a wide angle would make the
    // pose jump.
    if (aim_mode_ != requested_aim_mode_) targetYaw = targetPitch = 0.0f;
    if (std::fabs(aim_yaw_ - targetYaw) <= 0.01f && std::fabs(aim_pitch_ - targetPitch) <= 0.01f &&
        aim_mode_ != requested_aim_mode_) {
      aim_mode_ = requested_aim_mode_;
      aim_yaw_rate_ = aim_pitch_rate_ = 0.0f;
    }
    // Speeds up toward the target under a cap that depends on the distance left. From rest with dt
    // 0.05 and factor 1, the rate becomes 0.5 and the step 0.025 if the cap allows. The step is
    // cut to the remaining distance, so it cannot overshoot.
    auto smooth = [&](float& current, float& rate, float target) {
      const float d = target - current;
      if (std::fabs(d) < 0.001f) {
        rate = 0.0f;
        return;
      }
      rate = rate + dt * aim_rate_factor_ * 10.0f;
      const float cap = CSoldier::AimRateCap(d);
      if (rate > cap) rate = cap;
      const float step = rate * dt * aim_rate_factor_;
      current = current + (d < -step ? -step : (d > step ? step : d));
    };
    smooth(aim_yaw_, aim_yaw_rate_, targetYaw);
    smooth(aim_pitch_, aim_pitch_rate_, targetPitch);
    // Starts, stops and movement kinds without pitch clips have nothing to show a pitch with, so
    // it is held at 0.
    if ((kind == anim_kind::kMoveCycle && !IsPitchKind(movement_kind_)) || kind == anim_kind::kMoveStart ||
        kind == anim_kind::kMoveStop) {
      aim_pitch_ = aim_pitch_rate_ = 0.0f;
    }
    // In this mode the mix slot carries the pitch clip. Its weight is cleared each frame and set
    // again below only when a clip is found.
    if (c->mix_mode == 2) c->mix = 0.0f;
    // 12. The aim clips.
    if (aim_mode_ != 0) {
      // A nonzero aim mode uses yaw alone: it picks a sweep clip and no pitch clip.
      if (aim_yaw_ != 0.0f) {
        if (kind == anim_kind::kMoveStart || kind == anim_kind::kMoveStop || kind == anim_kind::kMoveCycle) {
          sweep = AimHeadKind(movement_kind_);
        } else if (kind != anim_kind::kHold && kind != anim_kind::kSceneLoop && c->id != -1) {
          // Scene loops name their sweep in the cinematic entry; none here.
          sweep = AimHeadPose(c->id);
        }
      }
    } else if (aim_yaw_ != 0.0f || aim_pitch_ != 0.0f) {
      if (kind == anim_kind::kMoveCycle) {
        sweep = AimWeaponKind(movement_kind_);
        if (aim_pitch_ != 0.0f && c->mix_mode == 2) {
          // The low bit of the variant picks one clip of each pair: variant 0 uses index 1 for
          // negative pitch and 3 for positive, variant 1 uses 0 and 2.
          const int32_t v = c->variant & 1;
          const ClipHandle p =
              aim_pitch_ < 0.0f ? AimPitchClip(movement_kind_, 1 - v) : AimPitchClip(movement_kind_, 3 - v);
          if (!p.IsNull()) {
            // While moving, the pitch goes through the command's own mix, so the bone loop blends
            // it at the same fraction as the movement clip.
            c->mix_clip = p.track;
            c->mix = std::fabs(aim_pitch_);
          }
        }
      } else if (kind != anim_kind::kMoveStart && kind != anim_kind::kMoveStop && kind != anim_kind::kStep &&
                 c->id != -1) {
        // Entry 1 is the sweep at level pitch; entry 2 is blended in for negative pitch and entry
        // 0 otherwise, by the size of the pitch.
        sweep = AimWeaponPose(c->id, 1);
        if (aim_pitch_ < 0.0f) {
          pitchClip = AimWeaponPose(c->id, 2);
          pitchWeight = -aim_pitch_;
        } else {
          pitchClip = AimWeaponPose(c->id, 0);
          pitchWeight = aim_pitch_;
        }
      }
    }
    // With no aim clip to show, the values are reset so that a later command does not start with
    // an offset that was never visible.
    if (sweep.IsNull() && pitchClip.IsNull()) aim_yaw_ = aim_pitch_ = aim_yaw_rate_ = aim_pitch_rate_ = 0.0f;
  }
  // Maps yaw from -1..1 to 0..1 along the sweep clip, whose middle is straight ahead: yaw 0 gives
  // 0.5 and yaw 0.5 gives 0.75.
  const float aimFraction = (aim_yaw_ + 1.0f) * 0.5f;
  // 13. Per-frame values.
  float layerFraction[2] = {0.0f, 0.0f};
  for (int i = 0; i < 2; ++i) {
    // A layer without length stays at fraction 0 instead of dividing by zero.
    if (!layer_clip_[i].IsNull() && layer_clip_[i].track->length > 0.0f)
      layerFraction[i] = layer_time_[i] / layer_clip_[i].track->length;
  }
  const bool far = FarFromCamera(bone_node_slots_[kBoneNodeUpperNeck]);
  const TrackRt* base = c->clip;
  const TrackRt* second = c->mix > 0.0f ? c->mix_clip : nullptr;
  if (weaponPose) {
    // The idle clip becomes the base if the table has one; otherwise the command's clip stays as
    // the base.
    const ClipHandle idle = Cell(c->id, c->id, 0);
    if (!idle.IsNull()) base = idle.track;
    const ClipHandle alt = Alternate(c->id, c->id);
    second = c->mix > 0.0f ? (!alt.IsNull() ? alt.track : nullptr) : nullptr;
  }
  const float mix = second != nullptr ? c->mix : 0.0f;
  const float f = c->length > 0.0f ? c->time / c->length : 0.0f;
  // For a weapon action the base is held at its first frame, and the movement comes from the
  // action clip's layer alone.
  const float baseFraction = weaponPose ? 0.0f : f;
  const float secondFraction = weaponPose ? 0.0f : f;
  // Every clip the bone loop may sample is mapped before it starts. The command's clip is mapped
  // separately because a weapon action can have a different base.
  Map(base);
  Map(second);
  Map(c->clip);
  Map(sweep.track);
  Map(pitchClip.track);
  Map(layer_clip_[0].track);
  Map(layer_clip_[1].track);
  const CAnimCommand* next = c->next;
  const bool blendOut = c->blend_out > 0.0f && next != nullptr;
  const float h = blendOut ? (c->length - c->time) / (c->blend_out * 0.25f) : 1.0f;
  if (blendOut && h < 1.0f) {
    Map(next->clip);
    if (next->mix > 0.0f) Map(next->mix_clip);
  }
  // 14. Each bone.
  const AnimSet* set = GetAnimSet();
  // A set with fewer bones than the skeleton gives 0 here: no bone is written and the arm is not
  // solved, but layer times and locomotion still advance.
  const int32_t bones = set != nullptr && set->bone_count >= BoneCount() ? BoneCount() : 0;
  for (int32_t i = 1; i < bones; ++i) {
    const AnimBone& rest = set->bones[i];
    // Detail bones skip the layers and the blends too, so their entries in the blend source are
    // not refreshed while far away.
    if (far && IsDetailBone(i)) {
      BonePositions()[i] = rest.rest_position;
      BoneRotations()[i] = rest.rest_rotation;
      continue;
    }
    BonePose pose = Sample(base, i, rest, baseFraction);
    if (mix > 0.0f) pose = Blend(pose, Sample(second, i, rest, secondFraction), mix);
    const uint32_t name = rest.name_hash;
    // The two grab bones take no aim offset.
    if (name != kRightGrabBone && name != kLeftGrabBone && !sweep.IsNull()) {
      if (aim_mode_ == 0 && kind != anim_kind::kMoveCycle) {
        BonePose a = Sample(sweep.track, i, rest, aimFraction);
        if (!pitchClip.IsNull()) a = Blend(a, Sample(pitchClip.track, i, rest, aimFraction), pitchWeight);
        // These sweep clips hold whole poses, so they are set against the base's first frame: the
        // result is the aim pose plus whatever the base has moved since its start.
        BonePose reference = Sample(base, i, rest, 0.0f);
        if (mix > 0.0f) {
          const Vector3 own = reference.position;
          // The reference gets the same mix as the pose; otherwise the difference between the two
          // clips would be added on top of the aim.
          reference = Blend(reference, Sample(second, i, rest, 0.0f), mix);
          // Bone 1 keeps the unmixed reference position here, so the shift that the mix gives its
          // position survives in the pose.
          if (i == 1 && (kind == anim_kind::kIdle || weaponPose)) reference.position = own;
        }
        pose = AddLayer(pose, reference, a);
      } else {
        // Here the sweep is measured against its own middle, so yaw 0 adds nothing and the base
        // keeps its full motion.
        pose = AddLayer(pose, Sample(sweep.track, i, rest, 0.5f), Sample(sweep.track, i, rest, aimFraction));
      }
    }
    if (!layer_clip_[0].IsNull()) {
      pose = AddLayer(pose, Sample(layer_clip_[0].track, i, rest, 0.0f),
                      Sample(layer_clip_[0].track, i, rest, layerFraction[0]));
    }
    // The action clip contributes only its change since its first frame, on top of the held idle
    // pose.
    if (weaponPose) pose = AddLayer(pose, Sample(c->clip, i, rest, 0.0f), Sample(c->clip, i, rest, f));
    if (!layer_clip_[1].IsNull()) {
      pose = AddLayer(pose, Sample(layer_clip_[1].track, i, rest, 0.0f),
                      Sample(layer_clip_[1].track, i, rest, layerFraction[1]));
    }
    // The blends come after the layers, so the blend source records the layered pose and a new
    // command fades in from what was shown.
    pose = BlendInAndOut(pose, *c, blendOut && h < 1.0f ? next : nullptr, h, i, rest, blend_positions_,
                         blend_rotations_);
    BonePositions()[i] = pose.position;
    BoneRotations()[i] = pose.rotation;
  }
  // 15. The left hand on the weapon.
  if (bones > 1) SolveLeftArm();
  // 16. Layer times.
  for (int i = 0; i < 2; ++i) {
    if (layer_clip_[i].IsNull()) continue;
    // Advanced after sampling, so a layer whose time is 0 shows its first frame before it moves
    // on. The dt used here already carries the locomotion speed.
    layer_time_[i] += dt;
    // A finished layer is dropped with its time reset; one without length is gone after a single
    // frame.
    if (layer_time_[i] >= layer_clip_[i].track->length) {
      layer_clip_[i] = ClipHandle{};
      layer_time_[i] = 0.0f;
    }
  }
  // 17. An idle loop gives back the weapon parts held in the hands.
  if (queue_head_ != nullptr && queue_head_->kind == anim_kind::kIdle) {
    ReleaseLeftHandProp();
    ReleaseRightHandProp();
  }
  // 18.
  UpdateLocomotion(dt);
}

void CSoldier::EvaluateBodyPose(const Vector3& position, float heading, const TrackRt* clipA, const TrackRt* clipB,
                                float mix, float t, float rootFraction) {
  // The heading arrives from the carrier and is stored with its sign reversed before the placement
  // uses it.
  heading_ = -heading;
  SetPositionAndHeading(position);
  SetCentrePoint(rootFraction);
  const AnimSet* set = GetAnimSet();
  const int32_t bones = set != nullptr && set->bone_count >= BoneCount() ? BoneCount() : 0;
  if (clipA == nullptr || bones < 2) {
    // Even without a clip the bones are updated, so that they follow the new position and heading.
    UpdateBones();
    return;
  }
  const bool far = FarFromCamera(tracked_[0]);
  const bool mixed = mix > 0.0f && clipB != nullptr;
  Map(clipA);
  if (mixed) Map(clipB);
  // The fade needs both snapshot arrays; without them the clip's pose is used directly.
  const bool fading = value_n_ < 0.25f && blend_positions_ != nullptr && blend_rotations_ != nullptr;
  for (int32_t i = 1; i < bones; ++i) {
    const AnimBone& rest = set->bones[i];
    BonePose pose{rest.rest_position, rest.rest_rotation};
    if (!(far && IsDetailBone(i))) {
      pose = Sample(clipA, i, rest, t);
      if (mixed) pose = Blend(pose, Sample(clipB, i, rest, t), mix);
    }
    // The factor 4 turns the quarter second into a weight of 0 to 1: at 0.1 the pose is 40 percent
    // clip and 60 percent snapshot. Bones left at rest fade as well.
    if (fading) pose = Blend(BonePose{blend_positions_[i], blend_rotations_[i]}, pose, value_n_ * 4.0f);
    BonePositions()[i] = pose.position;
    BoneRotations()[i] = pose.rotation;
  }
  // Runs last because it has to see the rotations and positions just written.
  UpdateBones();
}

// Bends the left arm so that the wrist meets its target on the weapon, working with the triangle
// of shoulder, elbow and wrist. Only the rotations of the upper arm and forearm are written, and
// an early return leaves both as they were. True means the arm was turned or was already within
// 0.001.
bool CSoldier::SolveLeftArm() {
  const int32_t gun = BoneIndex(kBoneGunJoint);
  const int32_t clav = BoneIndex(kBoneLeftClavicle);
  const int32_t upper = BoneIndex(kBoneLeftUpperArm);
  const int32_t fore = BoneIndex(kBoneLeftForearm);
  const int32_t wrist = BoneIndex(kBoneLeftWrist);
  const int32_t ik = BoneIndex(kBoneLeftWristTarget);
  const int32_t bones = BoneCount();
  for (int32_t b : {gun, clav, upper, fore, wrist, ik}) {
    // An index below 1 is a bone that cannot be used or the scene root, so the arm is left as the
    // clips posed it.
    if (b < 1 || b >= bones) return false;
  }
  Vector3* pos = BonePositions();
  Quaternion* rot = BoneRotations();
  // 1. The target in the clavicle's frame.
  Vector3 target = pos[ik];
  const WeaponLimits weapon = CurrentWeaponLimits();
  if (weapon.present &&
      (weapon.type == 5 || weapon.type == 6 || weapon.type == 7 || weapon.type == 11 || weapon.type == 13)) {
    // For these weapon kinds the target is shifted while it is still in the gun joint's frame, so
    // the shift turns with the weapon.
    target.y -= 0.035f;
    target.z -= 0.002f;
  }
  target = Add(RotateVectorByQuaternion(target, rot[gun]), pos[gun]);
  target = RotateVectorByQuaternion(Sub(target, pos[clav]), rot[clav]);
  // 2. Shoulder, elbow and wrist.
  const Vector3 s = pos[upper];
  const Quaternion upperRot = rot[upper];
  // Each bone's position is relative to its parent, so the elbow is the forearm's offset turned by
  // the upper arm, and the wrist is found the same way one bone further on.
  const Vector3 e = Add(s, RotateVectorByQuaternion(pos[fore], upperRot));
  const Quaternion foreWorld = Multiply(upperRot, rot[fore]);
  const Vector3 w = Add(e, RotateVectorByQuaternion(pos[wrist], foreWorld));
  // 3.
  if (Len(Sub(target, w)) <= 0.001f) return true;
  // 4. In the arm's plane.
  const float a = Len(Sub(e, s));
  const float b = Len(Sub(w, e));
  const float c = Len(Sub(w, s));
  const float d = Len(Sub(target, s));
  // The normal of the plane through shoulder, elbow and wrist; positive turns about it bend the
  // elbow further.
  Vector3 n = Cross(Sub(e, s), Sub(w, e));
  const float nl = Len(n);
  // A straight arm has no plane and a zero-length limb no angle: nothing to
  // solve (no NaN reaches the bones).
  if (nl < kSolverEpsilon || a * b * c * d < kSolverEpsilon) return false;
  n = Scale(n, 1.0f / nl);
  // The law of cosines gives the elbow angle now (e0) and the one that puts the wrist at the
  // target's distance (e1). With both limbs 0.3 long and c = 0.424, e0 is 90 degrees; for d = 0.3,
  // e1 is 60, so the forearm turns by 30.
  const float e0 = SafeAcos((a * a + b * b - c * c) / (2.0f * a * b));
  const float e1 = SafeAcos((a * a + b * b - d * d) / (2.0f * a * b));
  // The same law at the shoulder gives the angle between the upper arm and the line to the wrist,
  // now and after the bend. In the example above s0 is 45 degrees and s1 is 60.
  const float s0 = SafeAcos((c * c + a * a - b * b) / (2.0f * a * c));
  const float s1 = SafeAcos((d * d + a * a - b * b) / (2.0f * a * d));
  const Vector3 toTarget = Sub(target, s);
  // The target without its part along the normal, so that g measures a turn within the arm's plane
  // only.
  const Vector3 projected = Sub(toTarget, Scale(n, Dot(toTarget, n)));
  const Vector3 reach = Sub(w, s);
  const float pl = Len(projected);
  float g = 0.0f;
  if (pl > kSolverEpsilon) {
    g = SafeAcos(Dot(reach, projected) / (c * pl));
    // The arccosine gives no direction, so the sign comes from which side of the current reach the
    // target lies on.
    if (Dot(Cross(reach, projected), n) < 0.0f) g = -g;
  }
  // Takes out the old shoulder angle, swings by g toward the target and puts in the new angle. In
  // the example with g = 0 the turn is 45 - 60 = -15 degrees.
  Quaternion newUpper = Multiply(AxisTurn(n, s0 + g - s1), upperRot);
  // The forearm turns in the upper arm's frame.
  const Vector3 nFore = RotateVectorByQuaternion(n, Conjugate(newUpper));
  // Written before the turn out of the plane, which is applied to the upper arm alone and carries
  // the forearm along with it.
  rot[fore] = Multiply(AxisTurn(nFore, e0 - e1), rot[fore]);
  // 5. Out of the plane.
  if (pl > kSolverEpsilon && d > kSolverEpsilon) {
    // The angle still left between the arm's plane and the real target; turns of 0.0001 or less
    // are skipped because their axis is poorly defined.
    const float out = SafeAcos(Dot(projected, toTarget) / (pl * d));
    if (out > 0.0001f) {
      Vector3 axis = Cross(projected, toTarget);
      const float al = Len(axis);
      if (al > kSolverEpsilon) newUpper = Multiply(AxisTurn(Scale(axis, 1.0f / al), out), newUpper);
    }
  }
  rot[upper] = newUpper;
  return true;
}
