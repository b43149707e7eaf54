// The human's animation command queue and its predicates.
#include <cstring>
#include <new>

#include "characters/human.h"
#include "characters/soldier_pose_graph.h"
#include "core/debug/log.h"
#include "core/math/angles.h"
#include "core/memory/mem_alloc.h"

// Keeps the character's animation commands in a singly linked list that it allocates and frees
// itself: the front one plays and the rest wait. QueueAnimation settles blends and length before
// it appends; AdvanceAnimationQueue drops loops that have something waiting behind them, adds the
// hold clip and lets a pending aim change through. Head and tail are null together, and each
// removal has to keep them so. The predicates read the list without changing it, and the checksum
// folds the queue and the character's state into one number.
void CHuman::QueueAnimation(int32_t kind, int32_t id, float blendIn, float blendOut, ClipHandle clip,
                            float mix, float turnScale, float weight, ClipHandle mixClip) {
  if (clip.IsNull()) return;
  if ((clip.flags & 1) != 0 && blendIn < 2.0f) blendIn = 2.0f;
  if ((clip.flags & 2) != 0 && blendOut < 2.0f) blendOut = 2.0f;
  void* block = MemAlloc(sizeof(CAnimCommand));
  // A failed allocation drops the request and leaves the queue as it was.
  if (block == nullptr) return;
  auto* command = new (block) CAnimCommand;
  command->kind = kind;
  command->id = id;
  command->blend_in = blendIn;
  command->blend_out = blendOut;
  command->clip = clip.track;
  // A mix without a mix clip plays the clip alone.
  command->mix_clip = mixClip.track;
  command->mix = mixClip.IsNull() ? 0.0f : mix;
  command->turn_scale = turnScale;
  command->weight = weight;
  command->length = clip.track->length;
  if (command->mix > 0.0f) {
    // The length is mixed like the pose: clips of 1.0 and 2.0 at mix 0.25 give 1.25.
    command->length = (1.0f - command->mix) * command->length + command->mix * mixClip.track->length;
  }
  // The cap comes after the flags have raised the blend and wins over them: a flagged clip of
  // length 0.4 asks for 2.0 and gets 1.6.
  if (command->blend_in > 4.0f * command->length) command->blend_in = 4.0f * command->length;
  if (command->blend_out > 4.0f * command->length) command->blend_out = 4.0f * command->length;
  if (queue_tail_ != nullptr) {
    queue_tail_->next = command;
  } else {
    queue_head_ = command;
  }
  queue_tail_ = command;
  if (LogEnabled(LogLevel::Debug)) {
    const char* name = soldier_graph::ClipName(command->clip->id);
    const char* mixName =
        command->mix_clip != nullptr ? soldier_graph::ClipName(command->mix_clip->id) : nullptr;
    LOG_DEBUG("anim", "queued kind %d, pose %d: %s (0x%08X), mix %.2f %s, blend in %.2f, out %.2f", kind, id,
              name != nullptr ? name : "clip", command->clip->id, static_cast<double>(command->mix),
              mixName != nullptr ? mixName : "-", static_cast<double>(command->blend_in),
              static_cast<double>(command->blend_out));
  }
}

void CHuman::ClearAnimationQueue() {
  CAnimCommand* c = queue_head_;
  while (c != nullptr) {
    CAnimCommand* next = c->next;
    MemFree(c);
    c = next;
  }
  queue_head_ = queue_tail_ = nullptr;
}

// Frees the waiting commands and lets the front one play on. The tail has to return to the front,
// or the next append would write into freed memory.
void CHuman::TrimAnimationQueue() {
  if (queue_head_ == nullptr) return;
  CAnimCommand* c = queue_head_->next;
  while (c != nullptr) {
    CAnimCommand* next = c->next;
    MemFree(c);
    c = next;
  }
  queue_head_->next = nullptr;
  queue_tail_ = queue_head_;
}

// Frees the front command, so a pointer to it is dead after this call. The tail is cleared with
// the last command, because QueueAnimation tells an empty queue by its null tail.
void CHuman::PopAnimationCommand() {
  if (queue_head_ == nullptr) return;
  CAnimCommand* front = queue_head_;
  queue_head_ = front->next;
  if (queue_head_ == nullptr) queue_tail_ = nullptr;
  MemFree(front);
}

int32_t CHuman::QueueLength() const {
  int32_t n = 0;
  for (const CAnimCommand* c = queue_head_; c != nullptr; c = c->next) ++n;
  return n;
}

// Looks at the command right behind the front. The blends are compared exactly with the stored
// ones, which QueueAnimation may have raised or capped; mix, turn scale and weight are not
// compared.
bool CHuman::IsNextAnimationCommand(int32_t kind, int32_t id, float blendIn, float blendOut, ClipHandle clip,
                                    ClipHandle mixClip) const {
  if (queue_head_ == nullptr || queue_head_->next == nullptr) return false;
  const CAnimCommand* n = queue_head_->next;
  return n->kind == kind && n->id == id && n->blend_in == blendIn && n->blend_out == blendOut &&
         n->clip == clip.track && n->mix_clip == mixClip.track;
}

bool CHuman::IsWeaponTransitionQueued(int32_t transition) const {
  for (const CAnimCommand* c = queue_head_; c != nullptr; c = c->next) {
    if (c->kind == anim_kind::kWeaponAction && c->weapon_transition == transition) return true;
  }
  return false;
}

// Turns the front command's headings along with the character, because AdvanceClipTime steers the
// clip's movement by start_heading. Waiting commands are left alone.
void CHuman::RotateAnimation(float angle) {
  heading_ = WrapAngle(heading_ + angle);
  if (queue_head_ == nullptr) return;
  queue_head_->start_heading = WrapAngle(queue_head_->start_heading + angle);
  queue_head_->target_heading = WrapAngle(queue_head_->target_heading + angle);
}

bool CHuman::IsActionKind4to7() const {
  return queue_head_ != nullptr && IsLocomotionKind(queue_head_->kind);
}
// An empty queue answers true for any pose.
bool CHuman::IsPlayingClip(int32_t pose) const {
  return queue_head_ == nullptr || (queue_head_->kind == anim_kind::kIdle && queue_head_->id == pose);
}
bool CHuman::IsPlayingAction() const {
  if (queue_head_ == nullptr) return false;
  const int32_t k = queue_head_->kind;
  return k == anim_kind::kWeaponAction || k == anim_kind::kAction || k == anim_kind::kHold ||
         k == anim_kind::kSceneLoop;
}
bool CHuman::IsActionKind9() const {
  return queue_head_ != nullptr && queue_head_->kind == anim_kind::kAction;
}
bool CHuman::IsActionKind10() const {
  return queue_head_ != nullptr && queue_head_->kind == anim_kind::kHold;
}
bool CHuman::IsActionKind11() const {
  return queue_head_ != nullptr && queue_head_->kind == anim_kind::kSceneLoop;
}

void CHuman::AdvanceAnimationQueue() {
  // A looping command gives way as soon as another waits, and several in a row go in one call. The
  // larger of its blends carries over: 0.2 in and 0.5 out raise a following blend in of 0.3 to
  // 0.5. The test for a next command keeps the head valid after the pop.
  while (queue_head_ != nullptr && IsLoopingKind(queue_head_->kind) && queue_head_->next != nullptr) {
    const float carry =
        queue_head_->blend_in > queue_head_->blend_out ? queue_head_->blend_in : queue_head_->blend_out;
    PopAnimationCommand();
    if (carry > queue_head_->blend_in) queue_head_->blend_in = carry;
  }
  // The hold goes in only behind an action with nothing after it; once it is queued, next is set
  // and later calls add no second one.
  if (!hold_clip_.IsNull() && queue_head_ != nullptr && queue_head_->kind == anim_kind::kAction &&
      queue_head_->next == nullptr) {
    QueueAnimation(anim_kind::kHold, -1, 0.0f, 0.0f, hold_clip_, 0.0f, 1.0f, 1.0f, ClipHandle{});
  }
  if (queue_head_ != nullptr && queue_head_->kind == anim_kind::kIdle) UpdateTurn();
  // The head is tested again because UpdateTurn may have changed the queue. The request stays
  // pending while a turn, move start or step is in front, or while the queue is empty.
  if (aim_disable_pending && queue_head_ != nullptr && queue_head_->kind != anim_kind::kTurn &&
      queue_head_->kind != anim_kind::kMoveStart && queue_head_->kind != anim_kind::kStep) {
    aim_disable_pending = false;
    aim_disabled = true;
  }
}

// Integers are summed with wraparound and floats in a separate sum. Float addition rounds, so
// changing the order of the terms can change the result.
uint32_t CHuman::GetAnimationChecksum() const {
  uint32_t sum = static_cast<uint32_t>(pose_) + static_cast<uint32_t>(pending_pose_) +
                 static_cast<uint32_t>(movement_kind_) + static_cast<uint32_t>(health_state_) +
                 static_cast<uint32_t>(neck_cache_id_) + has_target_heading_ + three_flags_[0] +
                 three_flags_[1] + three_flags_[2] + grounded_ + update_word_;
  float fsum = heading_ + target_heading_ + speed_ + slope_ + alternate_weight_ + locomotion_speed_;
  if (path_current_ != nullptr) {
    for (float v : path_current_->values) fsum += v;
  }
  for (const HumanPathRecord* r = path_head_; r != nullptr; r = r->next) {
    for (float v : r->values) fsum += v;
  }
  for (const CAnimCommand* c = queue_head_; c != nullptr; c = c->next) {
    // Clips count by their id, not their address, which could differ between runs.
    sum += static_cast<uint32_t>(c->kind) + static_cast<uint32_t>(c->id) + static_cast<uint32_t>(c->variant) +
           static_cast<uint32_t>(c->weapon_transition) + c->clip->id;
    if (c->mix_clip != nullptr) sum += c->mix_clip->id;
    fsum += c->time + c->mix + c->length + c->blend_in + c->blend_out + c->turn_scale + c->weight +
            c->start_heading + c->target_heading + c->root_yaw + c->root_reference[0] + c->root_reference[1] +
            c->root_reference[2];
  }
  uint32_t bits;
  // The float sum is added as its bit pattern, so small differences are not lost to truncation:
  // 1.0 adds 0x3F800000.
  std::memcpy(&bits, &fsum, 4);
  return sum + bits;
}
