// The civilian's walk along a path: the path records, the start from the
// idle in the direction of the first point, the travel cycles and the stop
// planned so that the clips end on the path's end, and the stop on demand.
#include <cmath>

#include "characters/animation/anim_command.h"
#include "characters/civilian.h"
#include "core/debug/log.h"
#include "core/math/angles.h"

namespace {

// The fields of a path record (seven floats).
constexpr int kX = 0;
constexpr int kZ = 2;
constexpr int kDirX = 3;
constexpr int kDirZ = 5;
// SetPath first stores the running total here and then turns it into the distance from this point
// to the path's end. Points 3 and then 4 apart hold 3 and 7 at first, and 4 and 0 afterwards.
constexpr int kToGo = 6;
// A point this close ahead along its segment counts as passed.
constexpr float kPassed = 0.05f;
// A path shorter than this is no walk.
constexpr float kLeastPath = 0.05f;
// The planner adds travel cycles until the stop lands on the end; a path of
// more cycles than this is planned no further (it plans again next frame).
constexpr int32_t kMaxPlannedCycles = 4096;

// Height is left out, so path lengths, steering and timing work on the ground plane.
float HorizontalDistance(float dx, float dz) { return std::sqrt(dx * dx + dz * dz); }

// The travel speed of a clip: its distance over its length; 0 for a clip
// without either.
float ClipSpeed(ClipHandle clip) {
  // The null test must come first because the others read the track. Writing them as !(x > 0) also
  // turns away a NaN, and callers take the 0 as "no usable speed" before they divide.
  if (clip.IsNull() || !(clip.track->length > 0.0f) || !(clip.track->distance > 0.0f)) return 0.0f;
  return clip.track->distance / clip.track->length;
}

}  // namespace

// The head record counts, not path_current_: the cursor may already be null while the path is
// still held, until StopMoving clears the list.
bool CCivilian::IsMoving() const { return path_head_ != nullptr || IsActionKind4to7(); }

// Maps a wanted end pose to one that kStops lists for the gait: poses 0 and 1 for gait 3, poses 0
// and 2 for the others. End pose 4 in gait 3 gives 1, end pose 3 in gait 0 gives 0; the rest of
// the way is left to ChangePose.
int32_t CCivilian::GoalPoseFor(int32_t pose) const {
  if (movement_kind_ == 3) return pose == 0 ? 0 : 1;
  return pose == 2 ? 2 : 0;
}

bool CCivilian::SetPath(const Vector3* points, int32_t count, int32_t gait, int32_t endPose,
                        const Vector3& endFacing) {
  if (health_state_ >= kHealthDown || IsActionKind4to7()) return false;
  if (points == nullptr || count <= 0) return false;
  if (count > kMaxPathPoints) count = kMaxPathPoints;
  if (gait < 0 || gait >= kCivilianGaitCount) gait = 0;
  if (endPose < -1 || endPose >= kCivilianPoseCount) {
    LOG_WARN("anim", "civilian 0x%08X: end pose %d refused (poses are 0 to 4)", NameHash(), endPose);
    endPose = -1;
  }
  // A path still held is dropped before the new points are checked, so a non-finite point leaves
  // the civilian with no path instead of the former one.
  ClearPathList();
  float total = 0.0f;
  float from_x = position_.x;
  float from_z = position_.z;
  for (int32_t i = 0; i < count; ++i) {
    const Vector3& p = points[i];
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
      ClearPathList();
      return false;
    }
    const float dx = p.x - from_x;
    const float dz = p.z - from_z;
    const float length = HorizontalDistance(dx, dz);
    total += length;
    // A point that coincides with the one before gets a zero direction instead of a division by
    // zero. StepPath then measures 0 along it and drops it as passed.
    const float values[7] = {p.x, p.y, p.z, length > 0.0f ? dx / length : 0.0f, 0.0f,
                             length > 0.0f ? dz / length : 0.0f, total};
    AppendPathRecord(values);
    from_x = p.x;
    from_z = p.z;
  }
  // The total includes the stretch from the present position to the first point, so a single point
  // underfoot ends here.
  if (total < kLeastPath) {
    ClearPathList();
    if (endPose >= 0) SetPose(endPose);
    SetTargetDirection(endFacing);
    return false;
  }
  for (HumanPathRecord* r = path_head_; r != nullptr; r = r->next) r->values[kToGo] = total - r->values[kToGo];
  path_current_ = path_head_;
  movement_kind_ = gait;
  pending_pose_ = endPose;
  // The arguments are x then z, so heading 0 looks along +z and a facing of (1, 0, 0) gives a
  // quarter turn, pi/2.
  final_heading_ = Atan2f(endFacing.x, endFacing.z);
  three_flags_[1] = 0;
  // kStarts has cells for gait 3 from pose 1 and for the other gaits from pose 0, so the civilian
  // is brought into that pose before setting off.
  const int32_t start = gait == 3 ? 1 : 0;
  const int32_t last = LastQueuedPose();
  // Compared with the pose the queue will end in, not the one now showing, so that a change
  // already queued is not queued twice.
  if (last != start) ChangePose(last, start, 0, 0, 0.0f, 1.0f);
  pose_ = start;
  LOG_INFO("anim", "civilian 0x%08X walks a path of %d point(s), %.2f long, gait %d, end pose %d", NameHash(),
           count, static_cast<double>(total), gait, endPose);
  return true;
}

float CCivilian::EstimateTravelTime(const Vector3& point, int32_t gait) {
  using namespace civilian_tables;
  if (gait < 0 || gait >= kCivilianGaitCount) gait = 0;
  const float dx = point.x - position_.x;
  const float dz = point.z - position_.z;
  const float distance = HorizontalDistance(dx, dz);
  float scale = 0.0f;
  int32_t direction = DirectionClass(WrapAngle(Atan2f(dx, dz) - heading_), &scale);
  // The pose now playing picks the start clip; pose_ may already name a pose still to be reached.
  const int32_t pose = QueueHead() != nullptr ? QueueHead()->id : pose_;
  ClipHandle start = StartClip(pose, gait, direction);
  if (start.IsNull() && direction == 4) start = StartClip(pose, gait, 2);
  if (start.IsNull() && direction == 5) start = StartClip(pose, gait, 3);
  const float startLength = start.IsNull() ? 0.0f : start.track->length;
  const float startDistance = start.IsNull() ? 0.0f : start.track->distance;
  const float speed = ClipSpeed(TravelClip(gait, false));
  // Without a travel speed only the start can be timed.
  if (!(speed > 0.0f)) return startLength;
  // The start clip covers part of the way in its own time, and the cycle does the rest. With 10 to
  // go, a start of 1 in 0.8 seconds and a speed of 1.5, this is 9 / 1.5 + 0.8 = 6.8 seconds.
  return (distance - startDistance) / speed + startLength;
}

// Runs in a fixed order: passed points are dropped, the heading is steered, then the queue is
// planned. Steering and planning both read the next point, so the dropping has to come first.
void CCivilian::StepPath(float dt) {
  if (path_current_ == nullptr) return;
  // 1. The points already passed.
  while (path_current_ != nullptr) {
    const float* v = path_current_->values;
    // This is the distance still ahead measured along the segment's direction, so a point missed
    // sideways still counts as passed once the civilian is level with it. It goes negative beyond
    // the point.
    const float along = (v[kX] - position_.x) * v[kDirX] + (v[kZ] - position_.z) * v[kDirZ];
    if (along > kPassed) break;
    path_current_ = path_current_->next;
  }
  if (path_current_ == nullptr) {
    StopMoving();
    return;
  }
  const float* next = path_current_->values;
  const float dx = next[kX] - position_.x;
  const float dz = next[kZ] - position_.z;
  const float away = HorizontalDistance(dx, dz);
  CAnimCommand* front = QueueHead();
  if (front == nullptr) return;
  const int32_t kind = front->kind;
  // 2. Steering toward the point.
  if ((kind == anim_kind::kMoveStart || kind == anim_kind::kMoveStop || kind == anim_kind::kMoveCycle) &&
      away > 0.1f) {
    // Radians a second: a walk turns more gently than the other gaits. At a dt of 0.05 the step is
    // at most 0.1 for gait 0 and 0.3 for the rest.
    float rate = movement_kind_ == 0 ? 2.0f : 6.0f;
    if (kind == anim_kind::kMoveStart) {
      const float travel = ClipSpeed(civilian_tables::TravelClip(movement_kind_, false));
      // During the start clip the turn rate grows with the speed reached: at half the cycle's
      // speed a walk may turn 1 radian a second. Without a travel speed there is no steering here.
      rate = travel > 0.0f ? rate * speed_ / travel : 0.0f;
    }
    float angle = WrapAngle(Atan2f(dx, dz) - front->target_heading);
    const float most = rate * dt;
    if (angle > most) angle = most;
    if (angle < -most) angle = -most;
    RotateAnimation(angle);
  }
  // 3. The plan.
  if (kind != anim_kind::kIdle && kind != anim_kind::kMoveStart && kind != anim_kind::kMoveStop &&
      kind != anim_kind::kMoveCycle)
    return;
  // The straight line to the next point plus the remainder stored with that point gives the whole
  // way left.
  const float toGo = away + next[kToGo];
  // The root's travel still to come in the front clip.
  float left = 0.0f;
  // The share of the clip not yet played, taken as even travel: distance 1.2 at a quarter of its
  // length leaves 0.9. The fmin keeps a time past the end from giving a negative rest.
  if (front->clip != nullptr && front->length > 0.0f)
    left = front->clip->distance * (1.0f - std::fmin(1.0f, front->time / front->length));
  if (kind == anim_kind::kIdle) {
    // An idle at the front means two things: with the stop flag set the stop has played out and
    // the walk is over, without it the walk has yet to begin.
    if (three_flags_[1] != 0) {
      StopMoving();
    } else {
      StartFromIdle(*path_current_);
    }
    return;
  }
  float used = left;
  if (kind != anim_kind::kMoveStop) used = PlanTravel(toGo, left);
  // Read again because PlanTravel may have trimmed the queue and added commands.
  front = QueueHead();
  if (front != nullptr && used > 0.0f) {
    // Scales the planned travel to the real distance: 9.5 to go against 10 planned gives 0.95. The
    // next command gets the same value, so the stride does not jump between clips.
    front->weight = toGo / used;
    if (front->next != nullptr) front->next->weight = front->weight;
  }
}

void CCivilian::StartFromIdle(const HumanPathRecord& next) {
  using namespace civilian_tables;
  const float dx = next.values[kX] - position_.x;
  const float dz = next.values[kZ] - position_.z;
  float scale = 0.0f;
  int32_t direction = DirectionClass(WrapAngle(Atan2f(dx, dz) - heading_), &scale);
  // The head is not null here: StepPath calls this after finding an idle at the front.
  int32_t pose = QueueHead()->id;
  if ((pose == 2 || pose == 3) && StartClip(pose, movement_kind_, 1).IsNull()) pose = RoutePose(pose);
  ClipHandle clip = StartClip(pose, movement_kind_, direction);
  if (clip.IsNull() && direction == 4) {
    direction = 2;
    // The back classes scale by a half turn and the side clips by a quarter turn, hence the
    // doubling. An angle of -pi comes in as 1 and leaves as 2, two quarter turns to the same side.
    scale *= 2.0f;
    clip = StartClip(pose, movement_kind_, direction);
  } else if (clip.IsNull() && direction == 5) {
    direction = 3;
    scale *= 2.0f;
    clip = StartClip(pose, movement_kind_, direction);
  }
  if (clip.IsNull()) {
    // Without a start clip the civilian cannot set off: the walk ends here.
    LOG_WARN("anim", "civilian 0x%08X: no start clip for pose %d, gait %d, direction %d; the walk ends",
             NameHash(), pose, movement_kind_, direction);
    StopMoving();
    return;
  }
  TrimAnimationQueue();
  QueueAnimation(anim_kind::kMoveStart, pose, 1.0f, 0.0f, clip, 0.0f, scale, 1.0f, ClipHandle{});
  // Must follow QueueAnimation, since the tail is the start command just added. It uses the
  // direction after the fallback, so the heading fits the clip really chosen.
  QueueTail()->start_heading = DirectionAngle(direction);
  ++starts_played_;
  LOG_INFO("anim", "civilian 0x%08X starts in direction %d (clip 0x%08X, scale %.2f)", NameHash(), direction,
           clip.track->id, static_cast<double>(scale));
}

float CCivilian::PlanTravel(float toGo, float left) {
  using namespace civilian_tables;
  // The first plan of a walk reads the pending pose; later ones find it in pose_, where the end of
  // this method puts it.
  const int32_t endPose = pending_pose_ != -1 ? pending_pose_ : pose_;
  const int32_t goal = GoalPoseFor(endPose);
  SetTargetHeading(final_heading_);
  const ClipHandle stop = StopClip(goal, movement_kind_);
  const ClipHandle cycle = TravelClip(movement_kind_, female);
  const float s = stop.IsNull() ? 0.0f : stop.track->distance;
  const float c = cycle.IsNull() ? 0.0f : cycle.track->distance;
  float d = left;
  int32_t n = 0;
  // More cycles until the stop (or a stop with one more stop's length) lands
  // nearer the end than one stop further would.
  while (n < kMaxPlannedCycles && c > 0.0f) {
    // With stop 1, cycle 1, 0.5 left and 3.2 to go, the pairs run -1.7 and -0.7, then -0.7 and
    // 0.3, then 0.3 and 1.3. The third breaks the loop with two cycles and 3.5 planned.
    const float one = s + d - toGo;
    const float two = 2.0f * s + d - toGo;
    if ((one >= 0.0f || two >= 0.0f) && std::fabs(two) > std::fabs(one)) break;
    d += c;
    ++n;
  }
  if (n >= 1) {
    // The plan runs again each step, so one cycle is queued however many are counted, and not
    // again while it is already next.
    if (!IsNextAnimationCommand(anim_kind::kMoveCycle, -1, 0.0f, 0.0f, cycle, ClipHandle{})) {
      TrimAnimationQueue();
      QueueAnimation(anim_kind::kMoveCycle, -1, 0.0f, 0.0f, cycle, 0.0f, 1.0f, 1.0f, ClipHandle{});
    }
    three_flags_[1] = 0;
  } else {
    // No blend out when the stop clip ends in the end pose itself. End pose 3 in gait 0 stops in
    // pose 0, so it blends.
    const float blendOut = goal == endPose ? 0.0f : 1.0f;
    if (stop.IsNull()) {
      // No stop clip: the civilian stops now, into the end pose's idle.
      if (three_flags_[1] == 0) {
        TrimAnimationQueue();
        ChangePose(endPose, endPose, 0, 0, 0.0f, 1.0f);
        ++stops_played_;
        LOG_INFO("anim", "civilian 0x%08X stops without a stop clip, into pose %d", NameHash(), endPose);
      }
    } else if (!IsNextAnimationCommand(anim_kind::kMoveStop, endPose, 1.0f, blendOut, stop, ClipHandle{})) {
      TrimAnimationQueue();
      QueueAnimation(anim_kind::kMoveStop, endPose, 1.0f, blendOut, stop, 0.0f, 1.0f, 1.0f, ClipHandle{});
      ChangePose(endPose, endPose, 0, 0, 0.0f, 0.0f);
      ++stops_played_;
      LOG_INFO("anim", "civilian 0x%08X stops (clip 0x%08X) into pose %d, %.2f to go", NameHash(), stop.track->id,
               endPose, static_cast<double>(toGo));
    }
    // Tells StepPath that the next idle at the front ends the walk, and StopMoving that a stop is
    // already queued.
    three_flags_[1] = 1;
  }
  if (pending_pose_ != -1) {
    pose_ = pending_pose_;
    pending_pose_ = -1;
  }
  // The stop's distance counts even when a cycle was queued, because the stop is still to come.
  return s + d;
}

void CCivilian::StopMoving() {
  path_current_ = nullptr;
  // A stop already planned is left to play out; the queue is rebuilt when none was.
  if (path_head_ != nullptr && three_flags_[1] == 0) {
    if (pending_pose_ != -1) pose_ = pending_pose_;
    const CAnimCommand* front = QueueHead();
    const CAnimCommand* last = QueueTail();
    const auto walking = [](const CAnimCommand* c) {
      return c != nullptr && (c->kind == anim_kind::kMoveStart || c->kind == anim_kind::kMoveCycle);
    };
    if (front != nullptr && front->kind == anim_kind::kIdle) {
      const int32_t from = front->id >= 0 && front->id < kCivilianPoseCount ? front->id : pose_;
      ClearAnimationQueue();
      ChangePose(from, pose_, 0, 0, 0.0f, 0.0f);
    } else if (walking(front) || walking(last)) {
      // The stop clip ends in the goal pose, and ChangePose then leads from there to pose_: for
      // pose 4 in gait 0, a stop into 0 and then the change from 0 to 4.
      const int32_t goal = GoalPoseFor(pose_);
      ClearAnimationQueue();
      QueueAnimation(anim_kind::kMoveStop, pose_, 1.0f, 0.0f, civilian_tables::StopClip(goal, movement_kind_), 0.0f,
                     1.0f, 1.0f, ClipHandle{});
      ChangePose(goal, pose_, 0, 0, 0.0f, 0.0f);
      ++stops_played_;
    }
  }
  if (path_head_ != nullptr) LOG_INFO("anim", "civilian 0x%08X ends its path", NameHash());
  three_flags_[1] = 0;
  pending_pose_ = -1;
  // Clearing comes last, since the tests and the log above still need path_head_.
  ClearPathList();
}
