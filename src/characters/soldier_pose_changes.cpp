// The soldier's pose changes and action requests: the walk through the pose
// graph (ChangePose) and the requests built on it, which append commands to
// the animation queue and always end with the idle loop of the target pose.
#include <cmath>

#include "ai/ai_soldier.h"
#include "characters/animation/anim_set_list.h"
#include "characters/soldier.h"
#include "core/math/angles.h"
#include "rules/side_relations.h"

namespace {

using namespace soldier_graph;

constexpr float kPoseHalfPi = 1.5707964f;
constexpr float kSightBlend = 2.0f;
constexpr float kActionBlend = 1.0f;
// A pass of ChangePose moves the from-pose to its hub; hub chains are at
// most three poses long.
constexpr int kMaxPasses = 8;

bool ValidPose(int32_t pose) { return pose >= 0 && pose < kPoses; }
bool ValidVariant(int32_t v) { return v >= 0 && v < kVariants; }
bool IsRadioBase(int32_t pose) { return pose >= 32 && pose <= 35; }

}  // namespace

bool CSoldier::hit_reactions_off = false;

bool CSoldier::FrontIsMoving() const { return queue_head_ != nullptr && IsLocomotionKind(queue_head_->kind); }

// Compares the track of the newest command with the clip from pose 22 to pose 3. The null test
// keeps a back command without a clip from matching a cell without one. ChangePose reports false
// after queueing this clip, although the walk is queued as usual.
bool CSoldier::BackIsRescueClip() const {
  const ClipHandle rescue = Cell(22, 3, 0);
  return queue_tail_ != nullptr && !rescue.IsNull() && queue_tail_->clip == rescue.track;
}

// weight is the share of the alternate: 0.25 queues both clips with that mix, 1 queues the
// alternate alone, 0 or less the main clip alone. A missing alternate wins over the weight, so 1
// still falls back to main in a cell without a second clip.
void CSoldier::QueueChoice(int32_t kind, int32_t id, float blendIn, float blendOut, ClipHandle main,
                           ClipHandle alternate, float weight) {
  if (alternate.IsNull() || weight <= 0.0f) {
    QueueAnimation(kind, id, blendIn, blendOut, main, 0.0f, 1.0f, 1.0f, ClipHandle{});
  } else if (weight == 1.0f) {
    QueueAnimation(kind, id, blendIn, blendOut, alternate, 0.0f, 1.0f, 1.0f, ClipHandle{});
  } else {
    QueueAnimation(kind, id, blendIn, blendOut, main, weight, 1.0f, 1.0f, alternate);
  }
}

// Each pass tries the direct clips first and leaves through the hub only when none fits; the hub
// then becomes f and the tests start over. Commands are appended, so a caller that wants the
// change at once clears the queue first. pose_ is read but not written. False with nothing queued
// means bad arguments or unbuilt tables; false is also returned for a walk that dropped the
// variants or found no full route, and then the idle loop still follows.
bool CSoldier::ChangePose(int32_t from, int32_t to, int32_t variantA, int32_t variantB, float mix,
                          float blend) {
  // A pose of -1 (the id of a half-cycle, hold or scene loop at the back)
  // stands for the soldier's own pose.
  if (from == -1) from = pose_;
  if (to == -1) to = pose_;
  if (!ValidPose(from) || !ValidPose(to) || !ValidVariant(variantA) || !ValidVariant(variantB)) return false;
  if (!Built()) return false;
  int32_t f = from;
  const int32_t t = to;
  bool result = true;
  for (int pass = 0; pass < kMaxPasses; ++pass) {
    // Set anew in each pass, because step 8 of the pass before left it false; a walk that leaves
    // by a hub can still end with true.
    result = true;
    // 1. Sight poses and radio poses blend.
    if (f != t && (f == 1 || f == 3)) {
      blend = kSightBlend;
    } else if (Base(f) == 32 || Base(f) == 34) {
      blend = kActionBlend;
    }
    // 2. The weight of alternate clips: the opposing force (or a side out of
    // range) always takes the cell-phone clips of the radio poses.
    float w = alternate_weight_;
    if (ai_soldier_ != nullptr && (IsRadioBase(Base(f)) || IsRadioBase(Base(t)))) {
      const uint32_t side = ai_soldier_->side;
      if (side >= static_cast<uint32_t>(CSideRelations::kSides) ||
          CSideRelations::Get().GetRulesSet(side) == kRulesOpposingForce) {
        w = 1.0f;
      }
    }
    // 3.
    const int32_t bf = Base(f);
    const int32_t bt = Base(t);
    // A clip that ends in the base of t has to lead on into t itself, so it blends out over 2 when
    // the two differ.
    const float outIfHub = bt != t ? kSightBlend : 0.0f;
    // 4. Between bases, without variants.
    if (bf != bt && variantA == 0 &&
        (!Cell(f, t, 0).IsNull() || !Cell(bf, t, 0).IsNull() || !Cell(bf, bt, 0).IsNull())) {
      // A clip that leaves the exact pose f is preferred, then one from its base straight into t,
      // then base to base. The middle one already ends in t and needs no blend-out.
      if (!Cell(f, bt, 0).IsNull()) {
        QueueChoice(anim_kind::kTransition, t, blend, outIfHub, Cell(f, bt, 0), Alternate(f, bt), w);
      } else if (!Cell(bf, t, 0).IsNull()) {
        QueueChoice(anim_kind::kTransition, t, blend, 0.0f, Cell(bf, t, 0), Alternate(bf, t), w);
      } else {
        QueueChoice(anim_kind::kTransition, t, blend, outIfHub, Cell(bf, bt, 0), Alternate(bf, bt), w);
      }
      if (BackIsRescueClip()) result = false;
      blend = 0.0f;
      break;
    }
    // 5. Variants of the cell itself or of the bases' cell.
    if (variantA != 0) {
      if (!Cell(f, t, variantA).IsNull() && !Cell(f, t, variantB).IsNull()) {
        QueueAnimation(anim_kind::kTransition, t, blend, 0.0f, Cell(f, t, variantA), mix, 1.0f, 1.0f,
                       Cell(f, t, variantB));
        blend = 0.0f;
        break;
      }
      if (!Cell(bf, bt, variantA).IsNull() && !Cell(bf, bt, variantB).IsNull()) {
        QueueAnimation(anim_kind::kTransition, t, blend, outIfHub, Cell(bf, bt, variantA), mix, 1.0f, 1.0f,
                       Cell(bf, bt, variantB));
        blend = 0.0f;
        break;
      }
    }
    // 6. Standing and kneeling.
    if ((bf == 0 || bf == 2) && (bt == 0 || bt == 2)) {
      if (bf != bt) {
        QueueAnimation(anim_kind::kTransition, t, blend, outIfHub, Cell(bf, bt, variantA), mix, 1.0f, 1.0f,
                       Cell(bf, bt, variantB));
        blend = 0.0f;
      } else if (variantA != 0) {
        QueueAnimation(f == t ? anim_kind::kTurn : anim_kind::kTransition, t, blend, 0.0f,
                       Cell(t, t, variantA), mix, 1.0f, 1.0f, Cell(t, t, variantB));
        blend = 0.0f;
      } else if (f != t) {
        blend = kActionBlend;
      }
      break;
    }
    // 7. The carrying turn.
    if (bf == 24 && bt == 24) {
      if (variantA != 0) {
        QueueAnimation(anim_kind::kTransition, 24, blend, 0.0f, Cell(24, 24, variantA), mix, 1.0f, 1.0f,
                       Cell(24, 24, variantB));
        blend = 0.0f;
      }
      break;
    }
    // 8.
    result = false;
    // With a turn asked for, these routes queue no clip, only the idle loop of t. The false result
    // makes UpdateTurn keep its target heading and ask again on a later call.
    if ((f == 8 && bt == 2 && variantA != 0) || ((f == 11 || f == 12 || f == 13) && bt == 0 && variantA != 0))
      break;
    if (bf == bt) break;
    // 9. Leaving toward the hub.
    if (bf >= 4) {
      if (bt >= 4 && !Cell(bf, bt, 0).IsNull()) {
        QueueChoice(anim_kind::kTransition, bt, blend, 0.0f, Cell(bf, bt, 0), Alternate(bf, bt), w);
        break;
      }
      const int32_t r = Hub(bf);
      if (r != -1) {
        QueueChoice(anim_kind::kTransition, r, blend, 0.0f, Cell(bf, r, 0), Alternate(bf, r), w);
        // After the rescue clip the rest of the walk runs without variants and mix. False is
        // returned whatever the inner walk reports, so a turn requested with it stays pending.
        if (BackIsRescueClip()) {
          ChangePose(r, t, 0, 0, 0.0f, 0.0f);
          return false;
        }
        blend = 0.0f;
        f = r;
        continue;
      }
    }
    // 10. Entering from the hub.
    if (bt >= 4 && Hub(bt) != -1) {
      const int32_t r = Hub(bt);
      // The inner walk leads to the hub and closes with the hub's idle loop; the entry clip goes
      // behind that loop and takes over its blend-in.
      result = ChangePose(bf, r, variantA, variantB, mix, blend);
      const float in = queue_tail_ != nullptr ? queue_tail_->blend_in : 0.0f;
      QueueChoice(anim_kind::kTransition, bt, in, outIfHub, Cell(r, bt, 0), Alternate(r, bt), w);
      blend = 0.0f;
    }
    break;
  }
  // 12. The idle loop of the target ends every walk.
  CAnimCommand* k = queue_tail_;
  if (k != nullptr && k->kind == anim_kind::kIdle && k->id == t && blend == 0.0f) return result;
  // A blend still open goes to the end of the command before the loop, unless that is the front
  // one. The larger value wins: 2 against a blend-out of 1 gives 2, against 3 it leaves 3.
  // Otherwise the loop itself blends in.
  if (blend != 0.0f && k != nullptr && k != queue_head_) {
    if (blend > k->blend_out) k->blend_out = blend;
    blend = 0.0f;
  }
  float w = alternate_weight_;
  if (ai_soldier_ != nullptr && IsRadioBase(Base(t))) {
    const uint32_t side = ai_soldier_->side;
    if (side >= static_cast<uint32_t>(CSideRelations::kSides) ||
        CSideRelations::Get().GetRulesSet(side) == kRulesOpposingForce) {
      w = 1.0f;
    }
  }
  QueueChoice(anim_kind::kIdle, t, blend, 0.0f, Cell(t, t, 0), Alternate(t, t), w);
  return result;
}

// The clips change only while a path exists, no stop is queued and the queue is not empty; the
// flags, the pending pose and the path are reset in every case. The path is freed last, because
// path_head_ decides whether a stop is needed.
void CSoldier::StopMoving() {
  path_current_ = nullptr;
  three_flags_[kFlagMoving] = 0;
  if (path_head_ != nullptr && three_flags_[kFlagStopQueued] == 0 && queue_head_ != nullptr) {
    // 1. The layers; a pending pose becomes the pose.
    bool keepSign = false;
    for (int32_t kind : {1, 12, 13, 14}) {
      // The sign that PlayWeaponClip laid on layer 0 outlives the stop if it belongs to one of
      // these movement kinds.
      if (!layer_clip_[0].IsNull() && layer_clip_[0].track == SignMoving(kind).track) keepSign = true;
    }
    if (!keepSign) layer_clip_[0] = ClipHandle{};
    layer_clip_[1] = ClipHandle{};
    if (pending_pose_ != -1) pose_ = pending_pose_;
    const CAnimCommand* front = queue_head_;
    const CAnimCommand* back = queue_tail_;
    if (front->kind == anim_kind::kIdle) {
      // 2.
      const int32_t frontPose = front->id;
      ClearAnimationQueue();
      ChangePose(frontPose, pose_, 0, 0, 0.0f, 0.0f);
    } else if (front->kind == anim_kind::kMoveStart || front->kind == anim_kind::kMoveCycle ||
               back->kind == anim_kind::kMoveStart || back->kind == anim_kind::kMoveCycle) {
      // 3. The stop clip into the stop pose.
      int32_t k = movement_kind_;
      if (k >= 12 && k <= 14) k = 12;
      int32_t s = pose_;
      if (movement_kind_ == 3) {
        k = 4;
        s = 24;
      } else if (movement_kind_ == 4) {
        s = 24;
      } else {
        // s keeps the old pose while pose_ may turn into 3, so the stop clip is chosen by where
        // the soldier was and the walk after it leads to the new pose. From pose 10, pose_ becomes
        // 3 and s the hub of 10, if it has one.
        if (pose_ != 0 && pose_ != 1 && pose_ != 2 && pose_ != 25) pose_ = 3;
        if (movement_kind_ == 2) {
          s = 0;
        } else if (s >= 4) {
          // A pose without a hub keeps itself.
          const int32_t h = Hub(s);
          if (h != -1) s = (h == 32 || h == 34) ? Hub(h) : h;
        }
      }
      if (k == 0 || k == 15) {
        s = Base(s);
      } else if (k != 2) {
        if (s == 0) s = 1;
        if (s == 2) s = 3;
      }
      const int32_t d = (k == 2 || k == 4 || k == 15) ? 0 : 1;
      ClearAnimationQueue();
      QueueAnimation(anim_kind::kMoveStop, pose_, 1.0f, 0.0f, StopClip(s, k, d, 0), 0.0f, 0.0f, 1.0f,
                     ClipHandle{});
      ChangePose(s, pose_, 0, 0, 0.0f, 0.0f);
    }
    // 4. A step: what follows it goes, and the step leads into the pose.
    if (queue_head_ != nullptr &&
        (queue_head_->kind == anim_kind::kStep || queue_tail_->kind == anim_kind::kStep)) {
      const int32_t frontPose = queue_head_->id;
      TrimAnimationQueue();
      ChangePose(frontPose, pose_, 0, 0, 0.0f, 1.0f);
    }
  }
  three_flags_[kFlagStopQueued] = 0;
  pending_pose_ = -1;
  FreePath();
}

// StopMoving comes first because it can change pose_. A stop clip it queued is thrown away by the
// clear, so the idle loop starts at once and without a blend.
void CSoldier::SetIdlePose() {
  StopMoving();
  ClearAnimationQueue();
  if (!Built()) {
    // Before the tables exist the idle loop comes straight from the set.
    QueueAnimation(anim_kind::kIdle, pose_, 0.0f, 0.0f, IdleClip(pose_), 0.0f, 1.0f, 1.0f, ClipHandle{});
    return;
  }
  ChangePose(pose_, pose_, 0, 0, 0.0f, 0.0f);
}

// When not moving, the reaction replaces the whole queue, which cuts off an action in progress,
// and returns to the idle loop of the front command's pose. During a move it goes on layer 1 and
// the queue stays as it is. A pose without a hit clip shows no reaction.
void CSoldier::PlayHitReaction() {
  if (hit_reactions_off || queue_head_ == nullptr) return;
  const int32_t kind = queue_head_->kind;
  if (kind != anim_kind::kMoveStart && kind != anim_kind::kMoveStop && kind != anim_kind::kMoveCycle) {
    const int32_t p = queue_head_->id;
    const ClipHandle clip = HitIdle(p);
    if (p != -1 && !clip.IsNull()) {
      ClearAnimationQueue();
      QueueAnimation(anim_kind::kTransition, p, 1.0f, 1.0f, clip, 0.0f, 1.0f, 1.0f, ClipHandle{});
      ChangePose(p, p, 0, 0, 0.0f, 0.0f);
    }
    return;
  }
  layer_clip_[1] = HitMoving(movement_kind_);
  layer_time_[1] = 0.0f;
}

// The clip is looked up for the pose at the back of the queue, then for its hub, then for the
// partner pose, where 0 pairs with 1 and 2 with 3. If none has it, false is returned before
// anything is queued. length covers the action clip alone, not the walk to it.
bool CSoldier::PlayWeaponClip(int32_t action, float* length) {
  if (action >= 0 && action < kWeaponActions && !FrontIsMoving()) {
    int32_t p = queue_tail_ != nullptr ? queue_tail_->id : pose_;
    if (p == -1) p = pose_;
    float blendIn = 1.0f;
    ClipHandle clip = WeaponAction(p, action);
    if (clip.IsNull()) {
      int32_t q = Hub(p) != -1 ? Hub(p) : p;
      clip = WeaponAction(q, action);
      if (clip.IsNull()) {
        q = q == 2 ? 3 : q == 3 ? 2 : q == 0 ? 1 : q == 1 ? 0 : q;
        clip = WeaponAction(q, action);
        if (clip.IsNull()) return false;
      }
      // The walk carries the blend, so the clip starts with none. p becomes q so that the closing
      // idle loop belongs to the pose the clip was found for.
      ChangePose(p, q, 0, 0, 0.0f, 2.0f);
      blendIn = 0.0f;
      p = q;
    }
    QueueAnimation(anim_kind::kWeaponAction, p, blendIn, 0.0f, clip, 0.0f, 1.0f, 1.0f, ClipHandle{});
    // Has to happen before the next ChangePose, which puts the idle loop at the back of the queue.
    queue_tail_->weapon_transition = action;
    if (length != nullptr) *length = clip.track->length;
    ChangePose(p, p, 0, 0, 0.0f, 0.0f);
    return true;
  }
  // During a move only this action is accepted, and only in the cycle; a start or stop clip in
  // front makes it fail.
  if (action == 44 && queue_head_ != nullptr && queue_head_->kind == anim_kind::kMoveCycle) {
    const ClipHandle sign = SignMoving(movement_kind_);
    if (sign.IsNull()) return false;
    layer_clip_[0] = sign;
    layer_time_[0] = 0.0f;
    if (length != nullptr) *length = sign.track->length;
    return true;
  }
  return false;
}

bool CSoldier::PlayIndexedAction(int32_t index) {
  if (index < 0 || index > 3 || health_state_ >= kHealthDown || FrontIsMoving()) return false;
  float blendIn = 1.0f;
  const int32_t back = queue_tail_ != nullptr ? queue_tail_->id : pose_;
  if (back != 3) {
    ChangePose(back, 3, 0, 0, 0.0f, 1.0f);
    blendIn = 0.0f;
  }
  const int32_t end = IndexedActionEndPose(index);
  QueueAnimation(anim_kind::kAction, end, blendIn, 0.0f, IndexedAction(index), 0.0f, 1.0f, 1.0f,
                 ClipHandle{});
  ChangePose(end, end, 0, 0, 0.0f, 0.0f);
  return true;
}

namespace {

// A clip of the soldier's own set, else of the fallback set (whose name the
// soldier keeps for its saved state).
ClipHandle FindActionClip(CSoldier* soldier, uint32_t clip, uint32_t fallbackSet, uint32_t* sceneSet) {
  ClipHandle h = soldier->FindClip(clip);
  if (h.IsNull() && fallbackSet != 0) {
    *sceneSet = fallbackSet;
    h = ClipHandle{AnimSet::FindTrack(FindAnimSet(fallbackSet), clip)};
  }
  return h;
}

bool ValidEndPose(int32_t pose) { return pose >= -1 && pose < kPoses; }

}  // namespace

bool CSoldier::PlayActionClip(uint32_t clip, uint32_t fallbackSet, int32_t startPose, int32_t endPose,
                              bool blendIn, bool blendOut, float* length) {
  if (FrontIsMoving() || !ValidEndPose(startPose) || !ValidEndPose(endPose)) return false;
  const ClipHandle h = FindActionClip(this, clip, fallbackSet, &scene_set_hash_);
  if (h.IsNull()) return false;
  if (length != nullptr) *length = h.track->length;
  if (startPose != -1 && queue_tail_ != nullptr) ChangePose(queue_tail_->id, startPose, 0, 0, 0.0f, 0.0f);
  // With startPose -1 the command carries that id, and a later ChangePose from it reads pose_
  // instead.
  QueueAnimation(anim_kind::kAction, startPose, blendIn ? 1.0f : 0.0f, blendOut ? 1.0f : 0.0f, h, 0.0f, 1.0f,
                 1.0f, ClipHandle{});
  if (endPose != -1) ChangePose(endPose, endPose, 0, 0, 0.0f, 0.0f);
  return true;
}

bool CSoldier::PlayBlendedActionClip(uint32_t clipA, uint32_t clipB, float mix, uint32_t fallbackSet,
                                     int32_t startPose, int32_t endPose, bool blendIn, bool blendOut) {
  if (FrontIsMoving() || !ValidEndPose(startPose) || !ValidEndPose(endPose) || !(mix >= 0.0f && mix <= 1.0f))
    return false;
  const ClipHandle a = FindActionClip(this, clipA, fallbackSet, &scene_set_hash_);
  const ClipHandle b = FindActionClip(this, clipB, fallbackSet, &scene_set_hash_);
  if (a.IsNull() || b.IsNull()) return false;
  if (startPose != -1 && queue_tail_ != nullptr) ChangePose(queue_tail_->id, startPose, 0, 0, 0.0f, 0.0f);
  QueueAnimation(anim_kind::kAction, startPose, blendIn ? 1.0f : 0.0f, blendOut ? 1.0f : 0.0f, a, mix, 1.0f,
                 1.0f, b);
  if (endPose != -1) ChangePose(endPose, endPose, 0, 0, 0.0f, 0.0f);
  return true;
}

// Mixes two neighbouring turn clips by the heading difference d. The variants lie at -pi (4),
// -pi/2 (2), 0 (1), pi/2 (3) and pi (5), and fraction is the share of the second. d = pi/4 mixes 1
// and 3 by 0.5, d = -3pi/4 mixes 4 and 2 by 0.5. The target stays set until ChangePose returns
// true or the rest is small enough, so the request repeats from call to call.
void CSoldier::UpdateTurn() {
  if (health_state_ >= kHealthDown || queue_head_ == nullptr) return;
  float d = 0.0f;
  int32_t a = 0;
  int32_t b = 0;
  float fraction = 0.0f;
  if (has_target_heading_ != 0) {
    // heading - target: below 0 the target lies to the W side (heading +
    // pi/2), above 0 to the E side.
    d = AngleDifference(target_heading_, heading_);
    if (d < -kPoseHalfPi) {
      a = 4;
      b = 2;
      fraction = (d + kPi) * (2.0f / kPi);
    } else if (d < -0.01f) {
      a = 2;
      b = 1;
      fraction = (d + kPoseHalfPi) * (2.0f / kPi);
    } else if (d > kPoseHalfPi) {
      a = 3;
      b = 5;
      fraction = (d - kPoseHalfPi) * (2.0f / kPi);
    } else if (d > 0.01f) {
      a = 1;
      b = 3;
      fraction = d * (2.0f / kPi);
    }
  }
  int32_t back = queue_tail_->id;
  if (back == -1) back = pose_;
  // Wider than the 0.01 above: a difference of 0.03 picks variants, but they are used only when a
  // pose change is due anyway.
  if (back == pose_ && std::fabs(d) <= 0.05f) {
    has_target_heading_ = 0;
  } else {
    if (ChangePose(back, pose_, a, b, fraction, 1.0f)) has_target_heading_ = 0;
    if (queue_head_ != nullptr && queue_head_->next != nullptr) PopAnimationCommand();
  }
  // back was read before the walk, so the soldier must already have been in pose_. Heading 0 gives
  // the direction +z, pi/2 gives +x.
  if (back == pose_ && three_flags_[kFlagAimRest] != 0) {
    three_flags_[kFlagAimRest] = 0;
    aim_hold_ = 1;
    heading_aim_ = 1;
    aim_direction_ = Vector3{Sinf(target_heading_), 0.0f, Cosf(target_heading_)};
  }
}
