// The soldier's locomotion: a path of points is walked with an animated
// start, half-cycles chosen per foot and a stop planned so that the clips
// cover the remaining distance (their root motion stretched to match);
// short moves are made with repositioning steps.
//
// Path node (a record of the human's path list): the point (values 0-2),
// the unit direction of the segment ending at it (3-5, y 0) and the
// distance left from it to the path's end (6).
#include <cmath>

#include "ai/ai_ground_query.h"
#include "characters/soldier.h"
#include "core/debug/log.h"
#include "core/math/angles.h"
#include "core/memory/mem_alloc.h"

namespace {

using namespace soldier_graph;

constexpr float kHalfPi = 1.5707964f;
constexpr float kQuarterPi = 0.7853982f;
constexpr float kThreeQuarterPi = 2.3561945f;
constexpr float kLeastPath = 0.05f;
constexpr float kStepPathLength = 2.0f;
constexpr float kMaxStretch = 10.0f;
// The plan adds half-cycles until the stop fits; a path is walked in far
// fewer than this many.
constexpr int kMaxHalfCycles = 4096;
// Repositioning steps counted toward a far node.
constexpr int kMaxSteps = 4096;

// Headings of the six directions (as the cell variants), of the movement
// kinds' offsets to the facing, and of the four step directions.
constexpr float kDirectionHeadings[6] = {0.0f, -0.08726647f, kHalfPi, -kHalfPi, kPi, -kPi};
constexpr float kMovementOffsets[16] = {0.0f,     0.0f,        0.0f, 0.0f,       0.0f,    -1.0471976f,
                                        -kHalfPi, -2.0943952f, kPi,  2.0943952f, kHalfPi, 1.0471976f,
                                        0.0f,     0.0f,        0.0f, kPi};
constexpr float kStepHeadings[4] = {0.0f, kHalfPi, -kHalfPi, kPi};

struct Turn {
  int32_t direction = 1;
  float amount = 0.0f;
};

// The direction and turn amount of a turn d = heading - target (above 0
// the target lies to the E side).
Turn Quadrant(float d) {
  if (std::fabs(d) < kQuarterPi) return Turn{1, d * 11.459156f};
  if (d >= kQuarterPi && d <= kThreeQuarterPi) return Turn{3, d * (2.0f / kPi)};
  if (d > kThreeQuarterPi) return Turn{5, d * (1.0f / kPi)};
  if (d >= -kThreeQuarterPi) return Turn{2, -d * (2.0f / kPi)};
  return Turn{4, -d * (1.0f / kPi)};
}

int32_t LocomotionKind(int32_t k) {
  if (k >= 12 && k <= 14) return 12;
  if (k == 3) return 4;
  return k;
}

// The pose the soldier moves in for a pose p and movement kind k.
int32_t LocomotionPose(int32_t p, int32_t k) {
  if (LocomotionKind(k) == 4) return 24;
  if (k == 2) return 0;
  if (!(k == 1 && p == 40) && p > 3) {
    const int32_t h = Hub(p);
    if (h != -1) p = (h == 32 || h == 34) ? Hub(h) : h;
  }
  if (k == 0 || k == 15) return Base(p);
  if (p == 0) return 1;
  if (p == 2) return 3;
  return p;
}

float Distance(ClipHandle h) { return h.IsNull() ? 0.0f : h.track->distance; }
float Length(ClipHandle h) { return h.IsNull() ? 0.0f : h.track->length; }

float HorizontalDistance(const Vector3& a, const float* b) {
  const float dx = b[0] - a.x;
  const float dz = b[2] - a.z;
  return std::sqrt(dx * dx + dz * dz);
}

// The horizontal root travel of a command so far (its root reference
// starts at the clip's root offset and loses each step's motion).
float RootTravel(const CAnimCommand* c) {
  if (c == nullptr || c->time == 0.0f) return 0.0f;
  float ox = c->clip->root_offset[0];
  float oz = c->clip->root_offset[2];
  if (c->mix > 0.0f && c->mix_clip != nullptr) {
    ox = (1.0f - c->mix) * ox + c->mix * c->mix_clip->root_offset[0];
    oz = (1.0f - c->mix) * oz + c->mix * c->mix_clip->root_offset[2];
  }
  const float dx = ox - c->root_reference[0];
  const float dz = oz - c->root_reference[2];
  return std::sqrt(dx * dx + dz * dz);
}

bool Finite(float v) { return std::isfinite(v); }

}  // namespace

int32_t CSoldier::PathNodeIndex() const {
  int32_t i = 0;
  for (const HumanPathRecord* r = path_head_; r != nullptr; r = r->next, ++i) {
    if (r == path_current_) return i;
  }
  return -1;
}

void CSoldier::FreePath() { ClearPathList(); }

void CSoldier::SkipPassedNodes() {
  while (path_current_ != nullptr) {
    const float* v = path_current_->values;
    const float along = v[3] * (v[0] - position_.x) + v[5] * (v[2] - position_.z);
    if (along > 0.05f) break;
    path_current_ = path_current_->next;
  }
}

bool CSoldier::SetPath(const SoldierPathPoint* points, int32_t count, int32_t kind, int32_t endPose,
                       const Vector3& endDirection, bool forced) {
  // Scripts and the AI pass these: out-of-range kinds and poses and points
  // that are not numbers are refused.
  if (count < 0 || (count > 0 && points == nullptr) || count > kMaxReadPathRecords) return false;
  if (kind < 0 || kind >= kMovementKinds || endPose < -1 || endPose >= kPoseCount) return false;
  if (!Finite(endDirection.x) || !Finite(endDirection.y) || !Finite(endDirection.z)) return false;
  for (int32_t i = 0; i < count; ++i) {
    if (!Finite(points[i].x) || !Finite(points[i].y) || !Finite(points[i].z)) return false;
  }
  // 1.
  if (FrontIsMoving()) return false;
  // 2.
  FreePath();
  float total = 0.0f;
  float px = position_.x;
  float pz = position_.z;
  for (int32_t i = 0; i < count; ++i) {
    const float sx = points[i].x - px;
    const float sz = points[i].z - pz;
    last_segment_ = Vector3{sx, 0.0f, sz};
    const float length = std::sqrt(sx * sx + sz * sz);
    total += length;
    const float inv = length > 0.0f ? 1.0f / length : 0.0f;
    const float record[7] = {points[i].x, points[i].y, points[i].z, sx * inv, 0.0f, sz * inv, total};
    AppendPathRecord(record);
    px = points[i].x;
    pz = points[i].z;
  }
  // 3. Too short to move: only the pose and the facing change.
  if (!(total >= kLeastPath) || !Finite(total)) {
    SetPose(endPose);
    if (endDirection.x != 0.0f || endDirection.z != 0.0f) SetTargetDirection(endDirection);
    FreePath();
    return false;
  }
  // 4.
  for (HumanPathRecord* r = path_head_; r != nullptr; r = r->next) r->values[6] = total - r->values[6];
  path_current_ = path_head_;
  SkipPassedNodes();
  if (path_current_ == nullptr) {
    StopMoving();
    // The end heading comes from this path's end direction.
    final_heading_ = Atan2f(endDirection.x, endDirection.z);
    SetTargetHeading(final_heading_);
    return true;
  }
  // 5.
  int32_t mode = 1;
  if (forced) {
    mode = 2;
  } else if (total >= kStepPathLength || kind == 2 || kind == 3 || kind == 4 || kind == 15) {
    mode = 0;
  }
  if (mode != 0) {
    // Repositioning steps exist for the standing and kneeling families only.
    int32_t family = queue_head_ != nullptr && queue_head_->id != -1 ? queue_head_->id : pose_;
    if (family >= 4) {
      const int32_t h = Hub(family);
      if (h != -1) family = (h == 32 || h == 34) ? Hub(h) : h;
    }
    family = Base(family);
    if (family != 0 && family != 2) {
      LOG_DEBUG("anim", "soldier path refused: no repositioning steps from pose %d", family);
      FreePath();
      return false;
    }
  }
  three_flags_[kFlagMoving] = 1;
  move_mode_ = mode;
  movement_kind_ = kind;
  pending_pose_ = endPose;
  final_heading_ = Atan2f(endDirection.x, endDirection.z);
  // 6. Steps: the pose is the end pose's family; face the end heading.
  if (mode != 0) {
    int32_t p = endPose != -1 ? endPose : pose_;
    if (p > 3 && Hub(p) != -1) p = Hub(p);
    pose_ = Base(p);
    SetTargetHeading(final_heading_);
    if (queue_head_ != nullptr && queue_head_->kind == anim_kind::kIdle) UpdateTurn();
    LOG_DEBUG("anim", "soldier walk plan: mode %d, %.2f to go in steps", mode, static_cast<double>(total));
    return true;
  }
  // 7. Into the pose the kind moves in.
  int32_t b = queue_tail_ != nullptr ? queue_tail_->id : pose_;
  if (b == -1) b = pose_;
  if (kind == 3 || kind == 4) {
    ChangePose(b, 24, 0, 0, 0.0f, 1.0f);
    pose_ = 24;
  } else if (kind == 2) {
    ChangePose(b, 25, 0, 0, 0.0f, 0.0f);
    pose_ = 25;
  } else if (kind == 15) {
    if (b != 40) {
      ChangePose(b, 0, 0, 0, 0.0f, 0.0f);
      pose_ = 0;
    }
  } else if (b > 3 && Hub(b) != -1) {
    int32_t h = Hub(b);
    if ((h == 32 || h == 34) && Hub(h) != -1) h = Hub(h);
    ChangePose(b, h, 0, 0, 0.0f, 0.0f);
    pose_ = h;
  }
  LOG_DEBUG("anim", "soldier walk plan: mode 0, kind %d, %.2f to go through %d points", kind,
            static_cast<double>(total), count);
  return true;
}

void CSoldier::SteerAlongPath(float dt) {
  CAnimCommand* front = queue_head_;
  const float* v = path_current_->values;
  if (front == nullptr ||
      !(front->kind == anim_kind::kMoveStart || front->kind == anim_kind::kMoveStop ||
        front->kind == anim_kind::kMoveCycle) ||
      HorizontalDistance(position_, v) <= 0.1f) {
    locomotion_speed_ = 1.0f;
    return;
  }
  const float toward = Atan2f(v[0] - position_.x, v[2] - position_.z);
  float d = AngleDifference(front->target_heading + kMovementOffsets[movement_kind_], toward);
  if (front->kind == anim_kind::kMoveStart) {
    // The start turns at the pace of the cycle it leads into.
    const ClipHandle c0 = CycleClip(movement_kind_, 0);
    const ClipHandle c1 = CycleClip(movement_kind_, 1);
    const float lengths = Length(c0) + Length(c1);
    const float natural = lengths > 0.0f ? (Distance(c0) + Distance(c1)) / lengths : 0.0f;
    if (natural > 0.0f) dt = dt * (speed_ / natural);
  }
  const float previous = locomotion_speed_ > 0.0f ? locomotion_speed_ : 1.0f;
  const float m = dt * 6.0f / previous;
  const float a = std::fabs(d);
  float scale = 0.6f;
  if (a <= kQuarterPi) {
    scale = 1.0f;
  } else if (a < kThreeQuarterPi) {
    scale = 1.0f - 0.4f * (a - kQuarterPi) * (2.0f / kPi);
  }
  if (d > m) d = m;
  if (d < -m) d = -m;
  RotateAnimation(d);
  locomotion_speed_ = scale;
}

void CSoldier::UpdateSteps(float) {
  CAnimCommand* front = queue_head_;
  if (front == nullptr || (front->kind != anim_kind::kIdle && front->kind != anim_kind::kStep)) return;
  if (front->kind == anim_kind::kStep) {
    SetTargetHeading(final_heading_);
    if (pending_pose_ != -1) {
      pose_ = pending_pose_;
      pending_pose_ = -1;
    }
  }
  const float* v = path_current_->values;
  const float dist = HorizontalDistance(position_, v);
  // toward - heading: above 0 the node lies to the W side.
  const float d = AngleDifference(heading_, Atan2f(v[0] - position_.x, v[2] - position_.z));
  int32_t direction = 0;
  float a = d;
  if (d < -kThreeQuarterPi || d > kThreeQuarterPi) {
    direction = 3;
    a = d + kPi;
  } else if (d < -kQuarterPi) {
    direction = 2;
    a = d + kHalfPi;
  } else if (d > kQuarterPi) {
    direction = 1;
    a = d - kHalfPi;
  }
  int32_t family = front->id != -1 ? front->id : pose_;
  if (family >= 4) {
    const int32_t h = Hub(family);
    if (h != -1) family = (h == 32 || h == 34) ? Hub(h) : h;
  }
  family = Base(family);
  if (family != 0 && family != 2) {
    // No step row for this pose: the short move ends here.
    StopMoving();
    return;
  }
  const int32_t row = family == 0 ? 0 : 1;
  const int32_t candidates = move_mode_ == 1 ? 5 : 1;
  const int32_t largest = candidates - 1;
  const ClipHandle largestClip = AdjustStep(row, direction, largest);
  const float largestDistance = Distance(largestClip);
  float c = RootTravel(front);
  int32_t n = 0;
  // A missing largest step covers nothing and counts no steps.
  while (largestDistance > 0.0f && dist - c > largestDistance && n < kMaxSteps) {
    c += largestDistance;
    ++n;
  }
  const float left = dist - c;
  float best = front->kind == anim_kind::kIdle ? 100.0f : left;
  int32_t chosen = -1;
  for (int32_t i = 0; i < candidates; ++i) {
    const float li = Distance(AdjustStep(row, direction, i));
    if (std::fabs(li - left) < best) {
      best = std::fabs(li - left);
      chosen = i;
    }
  }
  if (chosen >= 0) c += Distance(AdjustStep(row, direction, chosen));
  ClipHandle step;
  if (chosen >= 0) step = AdjustStep(row, direction, chosen);
  if (n > 0) step = largestClip;
  if (!step.IsNull()) {
    const float blendIn = front->kind == anim_kind::kIdle ? 1.0f : 0.0f;
    if (!IsNextAnimationCommand(anim_kind::kStep, family, blendIn, 0.0f, step, ClipHandle{})) {
      TrimAnimationQueue();
      QueueAnimation(anim_kind::kStep, family, blendIn, 0.0f, step, 0.0f, 1.0f, 1.0f, ClipHandle{});
      queue_tail_->start_heading = a;
      queue_tail_->target_heading = kStepHeadings[direction];
      if (three_flags_[kFlagAimRest] != 0 && dist > 0.0f) {
        aim_direction_ = Vector3{(v[0] - position_.x) / dist, 0.0f, (v[2] - position_.z) / dist};
      }
    }
  } else if (front->next == nullptr || front->next->kind != anim_kind::kIdle) {
    TrimAnimationQueue();
    ChangePose(front->id, pose_, 0, 0, 0.0f, 0.0f);
    if (front->kind == anim_kind::kIdle && dist > 0.05f) {
      // Nothing can cover the distance (the steps are missing): the move
      // ends instead of waiting for a step that never comes.
      LOG_DEBUG("anim", "soldier steps: no step covers %.2f; the move ends", static_cast<double>(dist));
      StopMoving();
      return;
    }
  }
  if (c > 0.0f && dist > 0.0f) {
    front->weight = dist / c;
    if (front->next != nullptr) front->next->weight = dist / c;
  }
}

void CSoldier::StartMoving() {
  CAnimCommand* front = queue_head_;
  if (three_flags_[kFlagStopQueued] != 0) {
    StopMoving();
    return;
  }
  const int32_t k = movement_kind_;
  const int32_t lk = LocomotionKind(k);
  const int32_t p = LocomotionPose(front->id != -1 ? front->id : pose_, k);
  const float* v = path_current_->values;
  const float toward = Atan2f(v[0] - position_.x, v[2] - position_.z);
  Turn turn;
  if (k >= 5 && k <= 11) {
    turn = Turn{1, 0.0f};
  } else if (lk == 4) {
    turn = Turn{0, 0.0f};
    SetTargetHeading(toward);
  } else if (k == 15) {
    turn = Turn{0, 0.0f};
  } else {
    turn = Quadrant(AngleDifference(toward, heading_));
  }
  ClipHandle right = StartClip(p, lk, turn.direction, 0);
  ClipHandle left = StartClip(p, lk, turn.direction, 1);
  if (right.IsNull() && left.IsNull() && (turn.direction == 4 || turn.direction == 5)) {
    turn.direction = turn.direction == 4 ? 2 : 3;
    turn.amount *= 2.0f;
    right = StartClip(p, lk, turn.direction, 0);
    left = StartClip(p, lk, turn.direction, 1);
  }
  if (right.IsNull() && left.IsNull()) {
    // Without a start clip the soldier cannot set off: the move ends.
    LOG_DEBUG("anim", "soldier walk: no start clip for pose %d, kind %d, direction %d; the move ends", p, lk,
              turn.direction);
    StopMoving();
    return;
  }
  TrimAnimationQueue();
  const ClipHandle clip = !right.IsNull() ? right : left;
  QueueAnimation(anim_kind::kMoveStart, p, p == front->id ? 1.0f : 2.0f, (k > 12 || k == 3) ? 1.0f : 0.0f,
                 clip, 0.0f, turn.amount, 1.0f, ClipHandle{});
  queue_tail_->start_heading = kDirectionHeadings[turn.direction];
  queue_tail_->variant = !right.IsNull() ? 0 : 1;
  LOG_DEBUG("anim", "soldier walk start: pose %d, kind %d, direction %d, amount %.3f", p, lk, turn.direction,
            static_cast<double>(turn.amount));
  if (three_flags_[kFlagAimRest] != 0) {
    const float dist = HorizontalDistance(position_, v);
    if (dist > 0.0f) aim_direction_ = Vector3{(v[0] - position_.x) / dist, 0.0f, (v[2] - position_.z) / dist};
  }
}

void CSoldier::PlanMoving(float dt) {
  CAnimCommand* front = queue_head_;
  const int32_t k = movement_kind_;
  const int32_t lk = LocomotionKind(k);
  const float* v = path_current_->values;
  const float nodeDistance = HorizontalDistance(position_, v);
  const float remaining = nodeDistance + v[6];
  if (front->kind == anim_kind::kMoveStop) {
    // 7. The stop stretches to end at the path's end.
    const float left = Distance(ClipHandle{front->clip}) - RootTravel(front);
    if (left > 0.05f) {
      const float w = remaining / left;
      front->weight = w < kMaxStretch ? w : kMaxStretch;
    }
    return;
  }
  // 5. The slope mix and the stop.
  if (front->kind == anim_kind::kMoveStart) {
    slope_ = 1.0f;
  } else {
    // Toward 1.0, or toward 0 on a staircase while the soldier is more than
    // 0.4 away from both of its stair levels.
    const bool offLevel =
        std::fabs(position_.y - level_from_height) > 0.4f && std::fabs(position_.y - level_to_height) > 0.4f;
    const float goal = AIGroundIsStairs(ai_soldier_) && offLevel ? 0.0f : 1.0f;
    const float step = 4.0f * dt;
    slope_ = slope_ < goal ? (slope_ + step < goal ? slope_ + step : goal)
                           : (slope_ - step > goal ? slope_ - step : goal);
  }
  const int32_t target = pending_pose_ != -1 ? pending_pose_ : pose_;
  int32_t s0 = target;
  if (lk == 4) {
    s0 = 24;
  } else if (k == 2) {
    s0 = 0;
  } else if (!(k == 1 && target == 40) && target > 3 && Hub(target) != -1) {
    const int32_t h = Hub(target);
    s0 = (h == 32 || h == 34) ? Hub(h) : h;
  }
  const int32_t s = LocomotionPose(target, k);
  Vector3 end = last_segment_;
  if (path_current_->next == nullptr) end = Vector3{v[0] - position_.x, 0.0f, v[2] - position_.z};
  Turn stop{1, 0.0f};
  if (lk == 4 || k == 2 || k == 15 || (k == 1 && s == 40)) {
    stop = Turn{0, 0.0f};
  } else if (k < 2 || k > 11) {
    const float endHeading = Atan2f(end.x, end.z);
    stop = Quadrant(AngleDifference(final_heading_, endHeading));
    SetTargetHeading(final_heading_);
  }
  ClipHandle stopClip[2] = {StopClip(s, lk, stop.direction, 0), StopClip(s, lk, stop.direction, 1)};
  if (stopClip[0].IsNull() && (stop.direction == 4 || stop.direction == 5)) {
    stop.direction = stop.direction == 4 ? 2 : 3;
    stop.amount *= 2.0f;
    stopClip[0] = StopClip(s, lk, stop.direction, 0);
    stopClip[1] = StopClip(s, lk, stop.direction, 1);
  }
  ClipHandle cycle[2] = {CycleClip(k, 0), CycleClip(k, 1)};
  ClipHandle mixClip[2];
  int32_t mixMode = 0;
  const ClipHandle stairs0 = stairs_state_ == 1   ? StairsUpClip(k, 0)
                             : stairs_state_ == 2 ? StairsDownClip(k, 0)
                                                  : ClipHandle{};
  if (!stairs0.IsNull()) {
    mixClip[0] = cycle[0];
    mixClip[1] = cycle[1];
    cycle[0] = stairs0;
    cycle[1] = stairs_state_ == 1 ? StairsUpClip(k, 1) : StairsDownClip(k, 1);
    mixMode = 1;
  } else if (!AimPitchClip(k, 0).IsNull()) {
    mixClip[0] = AimPitchClip(k, 0);
    mixClip[1] = AimPitchClip(k, 1);
    mixMode = 2;
  }
  // 6. Plan: half-cycles until the stop leaves the smallest overshoot.
  float covered = RootTravel(front);
  const int32_t f0 = front->variant & 1;
  int32_t f = f0;
  int32_t halfCycles = 0;
  for (; halfCycles < kMaxHalfCycles; ++halfCycles) {
    const float a = Distance(stopClip[f]) + covered - remaining;
    const float b = Distance(stopClip[1 - f]) + Distance(cycle[f]) + covered - remaining;
    if ((a >= 0.0f || b >= 0.0f) && std::fabs(a) < std::fabs(b)) break;
    // A missing or motionless cycle cannot bring the stop nearer.
    if (!(Distance(cycle[f]) > 0.0f)) break;
    covered += Distance(cycle[f]);
    f = 1 - f;
  }
  covered += Distance(stopClip[f]);
  if (halfCycles == 0) {
    const float stopOut = s == s0 ? 0.0f : 2.0f;
    if (!IsNextAnimationCommand(anim_kind::kMoveStop, s0, 1.0f, stopOut, stopClip[f], ClipHandle{})) {
      TrimAnimationQueue();
      QueueAnimation(anim_kind::kMoveStop, s0, 1.0f, stopOut, stopClip[f], 0.0f, stop.amount, 1.0f,
                     ClipHandle{});
      if (queue_tail_ != front) {
        queue_tail_->variant = f;
        queue_tail_->root_yaw = kDirectionHeadings[stop.direction];
      }
      ChangePose(s0, target, 0, 0, 0.0f, 0.0f);
      LOG_DEBUG("anim", "soldier walk stop: pose %d, direction %d, amount %.3f, %.2f left", s0,
                stop.direction, static_cast<double>(stop.amount), static_cast<double>(remaining));
    }
    three_flags_[kFlagStopQueued] = 1;
  } else {
    const ClipHandle mix = mixMode != 0 ? mixClip[f0] : ClipHandle{};
    if (!IsNextAnimationCommand(anim_kind::kMoveCycle, -1, 0.0f, 0.0f, cycle[f0], mix)) {
      TrimAnimationQueue();
      QueueAnimation(anim_kind::kMoveCycle, -1, 0.0f, 0.0f, cycle[f0], mixMode != 0 ? 1.0f : 0.0f, 1.0f, 1.0f,
                     mix);
      if (queue_tail_ != front) {
        queue_tail_->variant = 1 - f0;
        queue_tail_->mix_mode = mixMode;
        LOG_DEBUG("anim", "soldier walk: %d half-cycles planned, %.2f left", halfCycles,
                  static_cast<double>(remaining));
      }
    }
    three_flags_[kFlagStopQueued] = 0;
  }
  if (pending_pose_ != -1) {
    pose_ = pending_pose_;
    pending_pose_ = -1;
  }
  // 7. Stretch the planned strides to the distance left.
  if (covered > 0.05f) {
    float w = remaining / covered;
    if (w > kMaxStretch) w = kMaxStretch;
    front->weight = w;
    if (front->next != nullptr) front->next->weight = w;
  }
}

void CSoldier::UpdateLocomotion(float dt) {
  if (path_head_ == nullptr) return;
  // 1.
  SkipPassedNodes();
  if (path_current_ == nullptr || queue_head_ == nullptr) {
    StopMoving();
    return;
  }
  // 2.
  SteerAlongPath(dt);
  // 3. Repositioning steps.
  if (move_mode_ != 0) {
    UpdateSteps(dt);
    return;
  }
  // 4.-7.
  const int32_t kind = queue_head_->kind;
  if (kind == anim_kind::kIdle) {
    StartMoving();
  } else if (kind == anim_kind::kMoveStart || kind == anim_kind::kMoveCycle || kind == anim_kind::kMoveStop) {
    PlanMoving(dt);
  }
}
