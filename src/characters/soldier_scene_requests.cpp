// Scene requests: a cinematic or a mission script makes the soldier play a
// named clip (from its own set or the scene's), walk into a named idle pose,
// or hold a looping scene clip and leave it again into a pose.
#include "characters/animation/anim_command.h"
#include "characters/soldier.h"
#include "cinematics/scene_events.h"
#include "core/debug/log.h"

namespace {

// A clip of the soldier's own set, else of `set`.
ClipHandle FindSceneClip(CSoldier& soldier, const AnimSet* set, uint32_t clipHash) {
  ClipHandle clip = soldier.FindClip(clipHash);
  if (clip.IsNull() && set != nullptr) clip = ClipHandle{AnimSet::FindTrack(set, clipHash)};
  return clip;
}

// False on an empty queue, so a true answer also proves the tail exists; PlaySceneClip reads
// last->id on the strength of that.
bool LastIs(const CSoldier& soldier, int32_t kind) {
  return soldier.QueueTail() != nullptr && soldier.QueueTail()->kind == kind;
}

}  // namespace

// Takes only a clip that has a scene event. A refusal leaves the queue and scene_set_hash_
// untouched, so PlayCinematicSequence can go on to play the clip as a plain action. With skip, or
// when the tail is not an idle, the loop is queued without the walk into the event's pose.
bool CSoldier::PlaySceneClip(ClipHandle clip, const AnimSet* set, bool skip) {
  if (set == nullptr || clip.IsNull()) return false;
  const CSceneEvent* event = FindSceneEvent(clip.track->id);
  if (event == nullptr) return false;
  scene_set_hash_ = set->name_hash;
  const CAnimCommand* last = QueueTail();
  if (skip || !LastIs(*this, anim_kind::kIdle)) {
    // A repeated request for the loop already at the tail succeeds without queueing it twice.
    if (last != nullptr && last->kind == anim_kind::kSceneLoop && last->clip == clip.track) return true;
    QueueAnimation(anim_kind::kSceneLoop, -1, 0.0f, 0.0f, clip, 0.0f, 1.0f, 1.0f, ClipHandle{});
    return true;
  }
  // An event pose that names no known pose gives a negative index; the loop then follows the idle
  // directly, without a start clip.
  const int32_t pose = FindPoseByName(event->pose);
  if (pose >= 0) {
    // Queue order matters: from the idle's pose to the event's pose, then the start clip, then the
    // loop.
    ChangePose(last->id, pose, 0, 0, 0.0f, 1.0f);
    const ClipHandle start = FindSceneClip(*this, set, event->start);
    if (!start.IsNull()) QueueAnimation(anim_kind::kAction, pose, 1.0f, 0.0f, start, 0.0f, 1.0f, 1.0f, ClipHandle{});
  }
  QueueAnimation(anim_kind::kSceneLoop, -1, 0.0f, 0.0f, clip, 0.0f, 1.0f, 1.0f, ClipHandle{});
  return true;
}

// Picks the way out by the queue's tail. An idle walks from its own pose, a scene loop goes
// through its event's end clip, and anything else, or direct, changes straight to the pose. A pose
// out of range does nothing.
void CSoldier::EndSceneClip(const AnimSet* set, int32_t pose, bool direct) {
  if (pose < 0 || pose >= kPoseCount) return;
  const CAnimCommand* last = QueueTail();
  if (direct) {
    ChangePose(pose, pose, 0, 0, 0.0f, 0.0f);
  } else if (last != nullptr && last->kind == anim_kind::kIdle) {
    ChangePose(last->id, pose, 0, 0, 0.0f, 1.0f);
  } else if (last != nullptr && last->kind == anim_kind::kSceneLoop && set != nullptr && last->clip != nullptr) {
    // The loop's own clip finds its event, whose end clip plays in the event's pose before the
    // change from there to the wanted pose.
    const CSceneEvent* event = FindSceneEvent(last->clip->id);
    const int32_t eventPose = event != nullptr ? FindPoseByName(event->pose) : -1;
    const ClipHandle end = event != nullptr ? FindSceneClip(*this, set, event->end) : ClipHandle{};
    if (eventPose >= 0) {
      if (!end.IsNull()) QueueAnimation(anim_kind::kAction, eventPose, 1.0f, 0.0f, end, 0.0f, 1.0f, 1.0f, ClipHandle{});
      ChangePose(eventPose, pose, 0, 0, 0.0f, 1.0f);
    } else {
      ChangePose(pose, pose, 0, 0, 0.0f, 0.0f);
    }
  } else {
    ChangePose(pose, pose, 0, 0, 0.0f, 0.0f);
  }
  SetPose(pose);
}

bool CSoldier::LeaveCinematicAnimation() {
  const CAnimCommand* front = QueueHead();
  if (front == nullptr || front->kind != anim_kind::kSceneLoop) return false;
  // Settled before the queue is cleared; a wanted pose outside 0..kPoseCount - 1 becomes pose 0.
  const int32_t pose = WantedPose() >= 0 && WantedPose() < kPoseCount ? WantedPose() : 0;
  ClearAnimationQueue();
  // The null set is fine here, since the direct branch never reads it.
  EndSceneClip(nullptr, pose, true);
  LOG_DEBUG("anim", "soldier 0x%08X leaves its scene loop into pose %d", NameHash(), pose);
  return true;
}

bool CSoldier::PlayCinematicSequence(uint32_t clipHash, const AnimSet* set, float* length, float lengthScale,
                                     bool flags) {
  // 1. Not while moving or carrying.
  const CAnimCommand* front = QueueHead();
  // Refused before anything is changed, even when flags asks for a cut.
  if ((front != nullptr && IsLocomotionKind(front->kind)) || carried_ != nullptr || carrying_ != 0) return false;
  // 2. An idle pose's name: walk into it.
  const int32_t pose = FindPoseByName(clipHash);
  if (pose >= 0) {
    if (flags) ClearAnimationQueue();
    EndSceneClip(set, pose, flags);
    return true;
  }
  // 3.
  const ClipHandle clip = FindSceneClip(*this, set, clipHash);
  if (clip.IsNull()) return false;
  // 4., 5.
  if (flags) ClearAnimationQueue();
  if (set != nullptr) scene_set_hash_ = set->name_hash;
  // Reports the clip's own length, before lengthScale is applied.
  if (length != nullptr) *length = clip.track->length;
  // 6.
  if (PlaySceneClip(clip, set, flags)) return true;
  // 7.
  const CSceneEvent* event = FindSceneEvent(clipHash);
  // A null set makes PlaySceneClip refuse, so a clip from the soldier's own set can still be
  // played below through its event.
  if (event == nullptr) return false;
  // 8.
  if (!flags) {
    const int32_t startPose = FindPoseByName(event->start);
    if (startPose >= 0) {
      EndSceneClip(set, startPose, false);
    } else if (event->start != 0) {
      const ClipHandle start = FindSceneClip(*this, set, event->start);
      if (!start.IsNull()) PlaySceneClip(start, set, false);
    }
  }
  // 9. The clip as an action, stretched by the scale.
  QueueAnimation(anim_kind::kAction, -1, flags ? 0.0f : 1.0f, 0.0f, clip, 0.0f, 1.0f, 1.0f, ClipHandle{});
  // Stretches the command only if the tail really holds this clip: length 2.0 with scale 1.5
  // becomes 3.0. A scale of zero or less leaves it alone.
  if (QueueTail() != nullptr && QueueTail()->clip == clip.track && lengthScale > 0.0f)
    QueueTail()->length *= lengthScale;
  LOG_DEBUG("anim", "soldier 0x%08X plays scene clip 0x%08X", NameHash(), clipHash);
  // 10. The end.
  if (event->end == 0) return true;
  // The event's end is tried as a pose name first and as a clip second; a clip is queued as a
  // loop.
  const int32_t endPose = FindPoseByName(event->end);
  if (endPose >= 0) {
    ChangePose(endPose, endPose, 0, 0, 0.0f, 0.0f);
    SetPose(endPose);
    return true;
  }
  const ClipHandle end = FindSceneClip(*this, set, event->end);
  if (!end.IsNull()) QueueAnimation(anim_kind::kSceneLoop, -1, 0.0f, 0.0f, end, 0.0f, 1.0f, 1.0f, ClipHandle{});
  return true;
}
