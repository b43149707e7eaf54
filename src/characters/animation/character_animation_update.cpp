// The per-frame animation update of a human: the front command's play time
// advances (its end restarts a loop or removes the command), then the pose
// of bones 1 to B - 1 is composed from the front clip, its mix clip and the
// blends into and out of the command. Bone 0, the scene root, is never
// written.
#include "characters/animation/anim_page_cache.h"
#include "characters/human.h"
#include "core/math/quaternion_ops.h"

namespace {

struct BonePose {
  Vector3 position;
  Quaternion rotation;
};

BonePose Sample(const TrackRt* clip, int32_t bone, const AnimBone& rest, float fraction) {
  const uint8_t* channel = AnimTrack::GetChannel(clip, bone);
  return BonePose{AnimTrack::SamplePosition(channel, fraction, rest.rest_position),
                  AnimTrack::SampleRotation(channel, fraction, rest.rest_rotation)};
}

// A blended toward B by w.
BonePose Blend(const BonePose& a, const BonePose& b, float w) {
  BonePose out;
  out.position = Vector3{(1.0f - w) * a.position.x + w * b.position.x, (1.0f - w) * a.position.y + w * b.position.y,
                         (1.0f - w) * a.position.z + w * b.position.z};
  QuaternionSlerp(&out.rotation, &b.rotation, &a.rotation, w);
  return out;
}

void Map(const TrackRt* clip) {
  if (clip != nullptr) CAnimPageCache::Get().MapBlock(const_cast<TrackRt*>(clip));
}

}  // namespace

void CHuman::EvaluatePose() {
  const CAnimCommand* c = queue_head_;
  const AnimSet* set = GetAnimSet();
  const int32_t bones = BoneCount();
  if (c == nullptr || set == nullptr || bones < 2) return;
  Map(c->clip);
  const bool mixed = c->mix > 0.0f && c->mix_clip != nullptr;
  if (mixed) Map(c->mix_clip);
  const CAnimCommand* next = c->next;
  const bool blendOut = c->blend_out > 0.0f && next != nullptr;
  float h = 1.0f;
  if (blendOut) {
    h = (c->length - c->time) / (c->blend_out * 0.25f);
    if (h < 1.0f) {
      Map(next->clip);
      if (next->mix > 0.0f && next->mix_clip != nullptr) Map(next->mix_clip);
    }
  }
  const float f = c->length > 0.0f ? c->time / c->length : 0.0f;
  for (int32_t i = 1; i < bones; ++i) {
    const AnimBone& rest = set->bones[i];
    BonePose pose = Sample(c->clip, i, rest, f);
    if (mixed) pose = Blend(pose, Sample(c->mix_clip, i, rest, f), c->mix);
    if (c->blend_in > 0.0f) {
      const float g = c->time / (c->blend_in * 0.25f);
      if (g < 1.0f && blend_positions_ != nullptr) {
        pose = Blend(BonePose{blend_positions_[i], blend_rotations_[i]}, pose, g);
      }
    } else if (blend_positions_ != nullptr) {
      blend_positions_[i] = pose.position;
      blend_rotations_[i] = pose.rotation;
    }
    if (blendOut && h < 1.0f) {
      BonePose first = Sample(next->clip, i, rest, 0.0f);
      if (next->mix > 0.0f && next->mix_clip != nullptr)
        first = Blend(first, Sample(next->mix_clip, i, rest, 0.0f), next->mix);
      pose = Blend(first, pose, h);
    }
    BonePositions()[i] = pose.position;
    BoneRotations()[i] = pose.rotation;
  }
}

void CHuman::UpdateAnimation(float dt) {
  if (queue_head_ == nullptr) return;
  if (IsLocomotionKind(queue_head_->kind)) dt *= locomotion_speed_;
  AdvanceAnimationQueue();
  float t = queue_head_->time + dt;
  // A command without length ends at once; a loop without length holds.
  if (!(queue_head_->length > 0.0f) && IsLoopingKind(queue_head_->kind)) t = 0.0f;
  if (t >= queue_head_->length && (queue_head_->length > 0.0f || !IsLoopingKind(queue_head_->kind))) {
    t -= queue_head_->length;
    AdvanceClipTime(queue_head_->length);
    if (attached_ == 0 && queue_head_ != nullptr) {
      if (IsLoopingKind(queue_head_->kind)) {
        queue_head_->time = 0.0f;
        queue_head_->blend_in = 0.0f;
        queue_head_->blend_out = 0.0f;
      } else {
        PopAnimationCommand();
        AdvanceAnimationQueue();
      }
    }
    if (queue_head_ == nullptr) return;
  }
  AdvanceClipTime(t);
  EvaluatePose();
}
