// The clip step of the front command: events, root motion and turn.
#include <cmath>

#include "characters/animation/anim_page_cache.h"
#include "characters/human.h"
#include "core/math/angles.h"
#include "core/math/quaternion_ops.h"

namespace {

// Moves the front command from its stored time to a new one. At time 0 its headings and root
// reference are first fixed from the character's present state. Then the clip's events within the
// step are sent out, and the root bone is sampled at both ends of the step; the difference becomes
// heading, speed and ground position. Events come before the movement because a handler may change
// the queue, which ends the step there.
struct RootSample {
  Vector3 position;
  Quaternion rotation;
};

// The root bone (bone 1) of the command's clip, mixed with its mix clip.
RootSample SampleRoot(const CAnimCommand& c, const AnimBone& bone, float fraction) {
  RootSample s;
  const uint8_t* channel = AnimTrack::GetChannel(c.clip, 1);
  s.position = AnimTrack::SamplePosition(channel, fraction, bone.rest_position);
  s.rotation = AnimTrack::SampleRotation(channel, fraction, bone.rest_rotation);
  if (c.mix > 0.0f && c.mix_clip != nullptr) {
    const uint8_t* mixChannel = AnimTrack::GetChannel(c.mix_clip, 1);
    const Vector3 p = AnimTrack::SamplePosition(mixChannel, fraction, bone.rest_position);
    const Quaternion q = AnimTrack::SampleRotation(mixChannel, fraction, bone.rest_rotation);
    s.position = Vector3{(1.0f - c.mix) * s.position.x + c.mix * p.x, (1.0f - c.mix) * s.position.y + c.mix * p.y,
                         (1.0f - c.mix) * s.position.z + c.mix * p.z};
    Quaternion out;
    QuaternionSlerp(&out, &q, &s.rotation, c.mix);
    s.rotation = out;
  }
  return s;
}

// A length of 0 gives fraction 0 at both ends of a step, so no event falls inside it and the root
// does not move.
float Fraction(float time, float length) { return length > 0.0f ? time / length : 0.0f; }

}  // namespace

void CHuman::AdvanceClipTime(float newTime) {
  CAnimCommand* c = queue_head_;
  if (c == nullptr) return;
  // A command without length stays at its start.
  if (!(c->length > 0.0f)) newTime = 0.0f;
  const float time = c->time;
  if (time == 0.0f) {
    const int32_t bones = BoneCount();
    if (c->blend_in > 0.0f && blend_positions_ != nullptr && blend_rotations_ != nullptr) {
      for (int32_t i = 0; i < bones; ++i) {
        blend_positions_[i] = BonePositions()[i];
        blend_rotations_[i] = BoneRotations()[i];
      }
    }
    if (c->kind == anim_kind::kMoveStart) {
      // The tail's target is worked out first, since the next line overwrites start_heading. With
      // heading 1.0, start_heading 0.5 and turn_scale 0.8, the target becomes 1.4 and the start
      // 0.9.
      queue_tail_->target_heading = c->start_heading * c->turn_scale + heading_;
      c->start_heading = heading_ - (1.0f - c->turn_scale) * c->start_heading;
    } else if (c->kind == anim_kind::kStep) {
      c->start_heading = heading_ + c->start_heading;
      c->target_heading = c->start_heading + c->target_heading;
    } else {
      c->start_heading = c->target_heading = heading_;
    }
    for (int k = 0; k < 3; ++k) {
      float r = c->clip->root_offset[k];
      if (c->mix > 0.0f && c->mix_clip != nullptr) r = (1.0f - c->mix) * r + c->mix * c->mix_clip->root_offset[k];
      c->root_reference[k] = r;
    }
  }
  TrackRt* clip = const_cast<TrackRt*>(c->clip);
  CAnimPageCache::Get().MapBlock(clip);
  if (c->mix > 0.0f && c->mix_clip != nullptr) CAnimPageCache::Get().MapBlock(const_cast<TrackRt*>(c->mix_clip));
  const float from = Fraction(time, c->length);
  const float to = Fraction(newTime, c->length);
  const uint32_t events = AnimTrack::GetEventCount(clip);
  for (uint32_t i = 0; i < events; ++i) {
    const AnimEvent e = AnimTrack::GetEvent(clip, i);
    // The start is included and the end left out, so an event on the border of two steps fires
    // once: at length 2.0, a step from 0.5 to 0.6 covers 0.25 up to 0.3, and an event at 0.3 waits
    // for the next step.
    if (from <= e.time && e.time < to) {
      uint32_t argument = 0;
      OnAnimationEvent(e.name_hash, argument);
      // PopAnimationCommand or ClearAnimationQueue may have freed c by now, so it must not be
      // touched again.
      if (queue_head_ != c) return;  // the handler changed the queue
    }
  }
  // Without a bone 1 there is no root to sample: the time advances, but heading, speed and
  // position stay.
  if (GetAnimSet() == nullptr || GetAnimSet()->bone_count < 2) {
    c->time = newTime;
    return;
  }
  const AnimBone& root = GetAnimSet()->bones[1];
  const RootSample a = SampleRoot(*c, root, from);
  const RootSample b = SampleRoot(*c, root, to);
  c->time = newTime;
  // The turn from the old root rotation to the new: inverse(a) x b.
  const Quaternion& p = a.rotation;
  // The conjugate equals the inverse only for a unit quaternion.
  const Quaternion inv{-p.x, -p.y, -p.z, p.w};
  const Quaternion& q = b.rotation;
  const Quaternion d{inv.w * q.x + inv.x * q.w + inv.y * q.z - inv.z * q.y,
                     inv.w * q.y - inv.x * q.z + inv.y * q.w + inv.z * q.x,
                     inv.w * q.z + inv.x * q.y - inv.y * q.x + inv.z * q.w,
                     inv.w * q.w - inv.x * q.x - inv.y * q.y - inv.z * q.z};
  const float yaw = QuaternionYaw(d);
  c->root_yaw -= yaw;
  heading_ = WrapAngle(heading_ + yaw * c->turn_scale);
  const float dx = b.position.x - a.position.x;
  const float dz = b.position.z - a.position.z;
  const float elapsed = newTime - time;
  speed_ = elapsed > 0.0001f ? std::sqrt(dx * dx + dz * dz) / elapsed : 0.0f;
  const float s = c->start_heading;
  const float cs = std::cos(s);
  const float sn = std::sin(s);
  // The movement is turned by the heading fixed at the start, not by heading_, which already
  // includes the clip's own yaw. At start_heading pi/2, dx 0 and dz 1 give x 1 and z 0 before the
  // weight.
  const float x = (dx * cs + dz * sn) * c->weight;
  const float z = (dz * cs - dx * sn) * c->weight;
  SetPositionAndHeading(Vector3{position_.x + x, position_.y, position_.z + z});
  c->root_reference[0] -= dx;
  c->root_reference[2] -= dz;
}
