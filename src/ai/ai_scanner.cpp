/*
 * Decides where a soldier looks from frame to frame and brings the character's aim and body along.
 * Update works down a fixed order: suspension, CanScan, a look-at point or node, the order state,
 * a running action, a curiosity, and only then the cycle of sweeps and pauses. In that cycle a
 * pause looks ahead, after which ComputeArc finds how far each side is open and one end of that
 * arc is held as scan_direction until its time runs out. Look carries a chosen direction to the
 * character, and Init sets the limits and timers the cycle starts from.
 */
#include "ai/ai_scanner.h"

#include <bit>
#include <cmath>
#include <algorithm>
#include <cstdint>

#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_stream.h"
#include "ai/ai_team.h"
#include "ai/ai_tuning.h"
#include "ai/free_positions.h"
#include "ai/nav/nav_cell.h"
#include "ai/threat_actor_queries.h"
#include "ai/threat_list.h"
#include "characters/human.h"
#include "characters/soldier.h"
#include "core/debug/log.h"
#include "core/math/angles.h"
#include "core/math/vector3_arith.h"
#include "core/serial/bit_stream.h"
#include "core/serial/object_ref.h"
#include "core/time/game_random.h"
#include "render/level_render.h"
#include "render/scene_node.h"
#include "world/game_object.h"

namespace {

constexpr float kScanTwoPi = 6.2831855f;
constexpr float kScanPi = 3.1415927f;
// Half the look-down tilt (the applied direction turns by twice this).
constexpr float kLookDownHalfAngle = 0.30269908905029297f;
constexpr int32_t kLookDownPose = 41;
constexpr int32_t kVehicleLookPose = 23;
constexpr int32_t kStandPose = 1;
// The wall a soldier does not scan into: flag bit 6 with this height or more.
constexpr float kTallWallHeight = 10.0f;
// The narrowest sweep: the cosine between its two ends must stay at or below
// this.
constexpr float kNarrowSweepCosine = 0.9f;

float Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// A vector without length comes back as it is, so a zero vector stays zero instead of turning into
// NaN.
Vector3 Normalised(const Vector3& v) {
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (!(length > 0.0f) || !std::isfinite(length)) return v;
  return Vector3{v.x / length, v.y / length, v.z / length};
}

Vector3 Flat(const Vector3& v) { return Normalised(Vector3{v.x, 0.0f, v.z}); }

// The front command of the character's queue is a movement command.
bool FrontIsMovement(const CAISoldier& soldier) { return soldier.IsPlayingActionKind4to7(); }

int32_t FrontKind(const CAISoldier& soldier) {
  const CHuman* human = soldier.Character();
  if (human == nullptr || human->QueueHead() == nullptr) return -1;
  return human->QueueHead()->kind;
}

bool IsCivilian(const CAISoldier& soldier) {
  CHuman* human = soldier.Character();
  return human != nullptr && human->AsCivilianHuman() != nullptr;
}

// The gun scan is vetoed for a soldier in a basic pose (idle standing or
// kneeling, or a pass pose) while its front command is not a movement
// command.
bool GunScanVetoed(const CAISoldier& soldier) {
  if (FrontIsMovement(soldier)) return false;
  return AIIsBasicPose(soldier.CharacterPose());
}

// The readiness rank the team-mate rule compares: 1 for a soldier ready to
// sight, else 2.
int ReadinessRank(const CAISoldier& soldier) {
  if (soldier.IsCharacterInStateSetB()) return 1;
  if (soldier.IsCharacterInStateSetA() && soldier.IsCharacterInStateSetC() && !soldier.IsOnItsWay()) return 1;
  return 2;
}

float Draw() { return CGameRandom::Get().Generator(CGameRandom::kAI).NextFloat(); }

}  // namespace

// Headings are measured from +z towards +x: from (0, 0, 1) to (1, 0, 0) gives about 1.571. Height
// is ignored.
float AIScanAngle(const Vector3& from, const Vector3& to) {
  return WrapHeading(Atan2f(to.x, to.z) - Atan2f(from.x, from.z));
}

// Turns in the same sense as AIScanAngle: (0, 0, 1) by 1.571 becomes (1, 0, 0). The height is
// kept, so only the heading changes.
Vector3 AIScanRotate(const Vector3& d, float angle) {
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  return Vector3{d.x * c + d.z * s, d.y, d.z * c - d.x * s};
}

// The sweeping bit is set with no sweep time left, so the first Update that reaches the cycle ends
// the sweep at once and draws a pause. flags is assigned whole, which also lifts a suspension and
// makes the right side the first one swept.
void CAIScanner::Init() {
  const CAITuning& tuning = CAITuning::Get();
  flags = kSweeping;
  scan_time_left = 0.0f;
  idle_time_left = 0.0f;
  fov_distance = tuning.Float(kAITuningScanningFovDistance);
  arc_left = 0.0f;
  arc_right = 0.0f;
  const Vector3 facing = soldier_ != nullptr ? soldier_->GetFacing() : Vector3{0.0f, 0.0f, 1.0f};
  scan_direction = facing;
  applied_direction = facing;
  spare = Vector3{0.0f, 0.0f, 0.0f};
  look_at_ = AIScanLookAt::kNone;
  look_node_hash_ = 0;
  marker_ = Vector3{0.0f, 0.0f, 0.0f};
  sweeps = 0;
  ResetLimits();
}

// Both limits are angles counted upwards from the look direction, so the right one lies near two
// pi: with a maximum of 1.0 they are 1.0 and about 5.283. ComputeArc brings the right side back to
// a negative angle.
void CAIScanner::ResetLimits() {
  const float max_angle = CAITuning::Get().Float(kAITuningScanningMaxScanAngle);
  left_limit = max_angle;
  right_limit = kScanTwoPi - max_angle;
}

// The aim is left alone while the soldier has a fire action, since a reset would undo the aim in
// use. Wiping the sweep time makes a sweep under way give place to a pause at the next Update that
// reaches the cycle.
void CAIScanner::LookForward() {
  scan_time_left = 0.0f;
  if (soldier_ == nullptr) return;
  if (soldier_->FindFireAction() == nullptr) {
    if (CSoldier* character = soldier_->SoldierCharacter()) {
      character->ResetAim();
      character->ResetAim();
    }
  }
  scan_direction = soldier_->GetFacing();
}

// Update does nothing while the suspended bit is set, so the look has to be brought forward here.
void CAIScanner::Suspend() {
  LookForward();
  flags |= kSuspended;
}

// During a gun scan the answer is scan_direction even if the soldier's own look is preferred; the
// same holds when there is no soldier.
Vector3 CAIScanner::GetLookDirection(bool prefer_soldier) const {
  if (prefer_soldier && (flags & kGunScan) == 0 && soldier_ != nullptr) return soldier_->GetLookDirection();
  return scan_direction;
}

// Only the three look bits are taken from look_flags; the sweep, gun and suspension bits keep
// their values. A node set earlier is forgotten.
void CAIScanner::LookAtPoint(const Vector3& point, uint32_t look_flags) {
  marker_ = point;
  look_at_ = AIScanLookAt::kMarker;
  look_node_hash_ = 0;
  flags = (flags & ~(kNodeTurnOutside | kNodeAlwaysTurn | kNodeWithGun)) |
          (look_flags & (kNodeTurnOutside | kNodeAlwaysTurn | kNodeWithGun));
}

void CAIScanner::LookAtNode(uint32_t name_hash, uint32_t look_flags) {
  if (name_hash == 0) {
    ClearLookAt();
    return;
  }
  look_at_ = AIScanLookAt::kNode;
  look_node_hash_ = name_hash;
  flags = (flags & ~(kNodeTurnOutside | kNodeAlwaysTurn | kNodeWithGun)) |
          (look_flags & (kNodeTurnOutside | kNodeAlwaysTurn | kNodeWithGun));
}

void CAIScanner::ClearLookAt() {
  look_at_ = AIScanLookAt::kNone;
  look_node_hash_ = 0;
}

// The node is searched for by name at each use and no pointer to it is kept, so one that has left
// the level is noticed here. The look-at is then dropped, and Update goes on to its later steps in
// the same frame.
bool CAIScanner::LookAtPosition(Vector3* out) {
  if (look_at_ == AIScanLookAt::kMarker) {
    // The marker has no parent: its world position is its local one.
    *out = marker_;
    return true;
  }
  if (look_at_ != AIScanLookAt::kNode) return false;
  VornObject* node = CLevelRender::Get().FindNodeByName(nullptr, look_node_hash_);
  if (node == nullptr) {
    LOG_DEBUG("ai", "scanner: look-at node %08X is gone, dropped", look_node_hash_);
    ClearLookAt();
    return false;
  }
  const Matrix44& world = node->ComputeWorldMatrix();
  *out = Vector3{world.At(3, 0), world.At(3, 1), world.At(3, 2)};
  return true;
}

bool CAIScanner::ScanTowards(const Vector3& point) {
  if (soldier_ == nullptr) return false;
  const Vector3 from = soldier_->GetFirePoint(false);
  const Vector3 direction{point.x - from.x, point.y - from.y, point.z - from.z};
  return SetLookDirection(direction);
}

bool CAIScanner::CanScan() const {
  if (!CAIManager::ScanningEnabled()) return false;
  if (soldier_ == nullptr) return false;
  const int32_t kind = FrontKind(*soldier_);
  // A character busy with a clip that may not be broken off: a movement
  // command, or a weapon, action or special clip (kinds 2 and 9; 10 and 11
  // may be interrupted).
  const bool busy = FrontIsMovement(*soldier_) || kind == 2 || kind == 9;
  // A busy character is refused only if it is also no civilian, is not changing pose, is moving
  // and has bit 11 of flag_b clear. So a soldier with a kind 2 clip in front may scan while
  // standing still, but is held to these tests while walking a path.
  if (busy) {
    const CHuman* human = soldier_->Character();
    const bool changing_pose = human != nullptr && human->PendingPose() != -1;
    const bool moving = soldier_->walking_path || FrontIsMovement(*soldier_);
    if (!IsCivilian(*soldier_) && !changing_pose && moving && (soldier_->flag_b & (1u << 11)) == 0) return false;
  }
  return true;
}

// Half the angle a team-mate takes up as seen from this soldier, by atan(width / distance): a
// width of 1 gives about 0.785 at distance 1 and 0.1 at distance 10. At no distance the result is
// 0, which avoids the division.
float CAIScanner::SoldierHalfWidth(const CAISoldier& other, bool left_side) const {
  if (soldier_ == nullptr) return 0.0f;
  const CAITuning& tuning = CAITuning::Get();
  const float width = tuning.Float(left_side ? kAITuningScanningLeftSoldierTanWidth
                                             : kAITuningScanningRightSoldierTanWidth);
  const Vector3& a = soldier_->last_lookup;
  const Vector3& b = other.last_lookup;
  const float dx = b.x - a.x;
  const float dy = b.y - a.y;
  const float dz = b.z - a.z;
  const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
  if (!(d > 0.0f)) return 0.0f;
  return std::atan(width / d);
}

// Starts from the limits and narrows them by the wall and by team-mates; false means that no sweep
// should be made. The left result is zero or more, the right zero or less. With limits 1.0 and
// 5.283 and one mate at angle 0.6 with a half width of 0.1, lo becomes 0.5 and hi stays, so the
// arc runs from 0.5 to -1.0. Without a team the full arc is returned untested.
bool CAIScanner::ComputeArc(float* left, float* right) const {
  const CAITuning& tuning = CAITuning::Get();
  const float max_angle = tuning.Float(kAITuningScanningMaxScanAngle);
  CAITeam* team = soldier_ != nullptr ? soldier_->GetTeam() : nullptr;
  if (team == nullptr) {
    *left = max_angle;
    *right = kScanTwoPi - max_angle;
    return true;
  }
  const Vector3 look = soldier_->GetLookDirection();
  float lo = left_limit;
  float hi = right_limit;
  // The tall wall the soldier stands at: nothing is scanned beyond its line.
  const CNavCell* cell = soldier_->nav_cell;
  if (cell != nullptr && soldier_->wall_distance < tuning.Float(kAITuningScanningMinDistanceToScanAway) &&
      (cell->CellFlags() & nav_cell_flag::kLowWall) != 0 && cell->HeightValue() >= kTallWallHeight) {
    Vector4 along{};
    cell->Direction(&along);
    const Vector3 wall{along.x, along.y, along.z};
    float a = AIScanAngle(look, wall);
    // A wall line ahead and just to the right, say at 6.0, closes the half circle that wraps round
    // to the left. Taking it as 0 shuts the left side (lo = 0) and leaves the right limit in
    // force.
    if (Dot(wall, look) > 0.0f && a > kScanPi) a = 0.0f;
    const float b = std::min(a + kScanPi, kScanTwoPi);
    lo = std::min(lo, a);
    hi = std::max(hi, b);
  }
  // The team-mates as ready as the soldier, or readier: never swept across.
  const int own_rank = ReadinessRank(*soldier_);
  const Vector3 eye = soldier_->GetEyePosition();
  for (CGameObject* unit : team->members) {
    CAISoldier* other = GetUnitAISoldier(unit);
    if (other == nullptr || other == soldier_) continue;
    // By this test a mate of rank 1 is passed over when the soldier's own rank is 2; a soldier of
    // rank 1 passes nobody over.
    if (ReadinessRank(*other) < own_rank) continue;
    const Vector3 there = other->GetEyePosition();
    // A mate at the same x and z has no bearing to keep clear of, so the sweep is given up.
    if (there.x == eye.x && there.z == eye.z) return false;
    const float a = AIScanAngle(look, Vector3{there.x - eye.x, 0.0f, there.z - eye.z});
    lo = std::min(lo, a - SoldierHalfWidth(*other, true));
    hi = std::max(hi, a + SoldierHalfWidth(*other, false));
  }
  *left = std::max(lo, 0.0f);
  hi = std::min(hi, kScanTwoPi);
  *right = -(kScanTwoPi - hi);
  if (*left == 0.0f && *right == 0.0f) return false;
  const Vector3 facing = soldier_->GetFacing();
  // Only the angle between the two ends matters here. For a level facing, ends 0.4 apart have a
  // cosine of about 0.921 and are refused, while 0.5 apart gives 0.878 and passes.
  const Vector3 a = AIScanRotate(facing, *left);
  const Vector3 b = AIScanRotate(facing, *right);
  return !(Dot(a, b) > kNarrowSweepCosine);
}

// Only the head of the threat list is considered, and only while there is no primary target. That
// entry must be curious, not lost, have a first_value of 0 and lie in the field of view. direction
// is written on success alone.
bool CAIScanner::LookAtCuriosity(Vector3* direction) const {
  if (soldier_ == nullptr) return false;
  CAIThreatList& threats = soldier_->threat_list;
  if (threats.GetPrimaryTarget() != nullptr) return false;
  const auto* head = threats.Entries().Head();
  if (head == nullptr) return false;
  const CAIThreatEntry& entry = head->value;
  if ((entry.flags & kThreatCurious) == 0) return false;
  if (entry.first_value != 0.0f || (entry.flags & kThreatLost) != 0) return false;
  const Vector3 from = soldier_->GetFirePoint(false);
  const Vector3 to = Normalised(Vector3{entry.last_seen.x - from.x, entry.last_seen.y - from.y,
                                        entry.last_seen.z - from.z});
  if (!ThreatInFieldOfView(*soldier_, entry.last_seen, soldier_->sight.fov_cosine)) return false;
  *direction = to;
  return true;
}

void CAIScanner::AimCharacter(bool gun) {
  CSoldier* character = soldier_->SoldierCharacter();
  if (character == nullptr) return;
  // The character has one aim; a look of the head alone leaves the gun
  // where it is.
  if (gun) character->SetAimDirection(true, applied_direction, 0.0f);
}

// Takes one direction through the wall test, the body turn and the tilt to the aim. A null
// direction looks ahead and leaves kGunScan as it was. The result is false without a soldier, or
// when respect_wall is set and the wall changed the direction; in that last case scan_direction
// has been changed but nothing has been aimed.
bool CAIScanner::Look(const Vector3* direction, bool head_only, bool turn_when_outside, bool always_turn,
                      bool respect_wall, bool use_given) {
  if (soldier_ == nullptr) return false;
  CAISoldier& soldier = *soldier_;
  // 1.
  if (IsCivilian(soldier)) head_only = true;
  // 2.
  if (direction == nullptr) {
    if (soldier.FindFireAction() == nullptr) {
      if (CSoldier* character = soldier.SoldierCharacter()) {
        character->ResetAim();
        character->ResetAim();
      }
    }
    scan_direction = soldier.GetFacing();
    return true;
  }
  // 3. A direction of no length keeps the one looked along.
  const Vector3 given = *direction;
  // The copy in given matters because Update passes in scan_direction itself, which is overwritten
  // here and at the wall step.
  if (given.x != 0.0f || given.y != 0.0f || given.z != 0.0f) scan_direction = Normalised(given);
  // 4. Hugging a wall: the look keeps to the wall's side.
  const CNavCell* cell = soldier.nav_cell;
  if (cell != nullptr && !cell->IsLowWall() && (cell->CellFlags() & (1u << 5)) == 0 &&
      (cell->CellFlags() & (1u << 9)) == 0 && soldier.wall_distance < 1.0f && soldier.end_distance > 1.5f &&
      (soldier.flag_a & kSoldierFiring) == 0) {
    Vector4 d{scan_direction.x, scan_direction.y, scan_direction.z, 0.0f};
    const bool changed = cell->AlignDirection(&d);
    if (changed) {
      scan_direction = Vector3{d.x, d.y, d.z};
      if (respect_wall) return false;
    }
  }
  // 5. Looking down. The character keeps its pose: it has no look-down
  // pose of its own, so only the applied direction tilts (step 8).
  const bool look_down = !head_only && scan_direction.y < -0.6f;
  // 6.
  const Vector3 flat = Flat(scan_direction);
  // 7. Turning the body.
  if (always_turn && !look_down) {
    const Vector3 towards = use_given ? given : scan_direction;
    soldier.TurnToDirection(Vector3{towards.x, 0.0f, towards.z});
  } else if (turn_when_outside && !look_down) {
    const Vector3 body = soldier.GetLookDirection();
    // The body turns only when the look falls outside the maximum scan angle: if that cosine were
    // 0.5, a look 90 degrees off (0) would turn the body and one 30 degrees off (0.87) would not.
    if (Dot(flat, body) < CAITuning::Get().MaxScanAngleCos()) {
      if (soldier.IsOnItsWay() && soldier.IsCharacterInStateSetA())
        soldier.RefreshMoveState(soldier.CharacterPose(), false);
      soldier.TurnToDirection(flat);
    }
  }
  // 8.
  applied_direction = scan_direction;
  if (look_down) {
    // Tilted about the horizontal axis across the look (k = up x F turned
    // to lie across), by twice the half angle.
    const Vector3 k = Normalised(Vector3{-flat.z, 0.0f, flat.x});
    const float angle = 2.0f * kLookDownHalfAngle;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const Vector3& v = scan_direction;
    const Vector3 kxv{k.y * v.z - k.z * v.y, k.z * v.x - k.x * v.z, k.x * v.y - k.y * v.x};
    // Rotation of v about the axis k, in three terms. For a look of (0, -0.7, 0.714), flat is (0,
    // 0, 1) and k is (-1, 0, 0), so the turn of about 0.605 gives roughly (0, -0.17, 0.99).
    // scan_direction itself is not tilted.
    const float kv = Dot(k, v) * (1.0f - c);
    applied_direction =
        Vector3{v.x * c + kxv.x * s + k.x * kv, v.y * c + kxv.y * s + k.y * kv, v.z * c + kxv.z * s + k.z * kv};
  }
  // 9.
  if (!head_only) {
    // The bit remembers whether the last look used the gun: Update reads it back to hold a sweep
    // in the same way, and GetLookDirection depends on it.
    flags |= kGunScan;
    AimCharacter(true);
  } else {
    flags &= ~kGunScan;
    AimCharacter(false);
  }
  return true;
}

// The steps stand in order of precedence, and one that returns early leaves the timers of the
// later steps alone. So a sweep broken off by a look-at or a curiosity goes on with its remaining
// time afterwards, whereas LookForward wipes that time.
void CAIScanner::Update(float dt) {
  if (soldier_ == nullptr) return;
  CAISoldier& soldier = *soldier_;
  // 1.
  if ((flags & kSuspended) != 0) return;
  // 2.
  if (!CanScan()) {
    LookForward();
    return;
  }
  // 3. A look-at node holds the look.
  if (look_at_ != AIScanLookAt::kNone) {
    Vector3 at{};
    if (LookAtPosition(&at)) {
      const Vector3 from = soldier.GetFirePoint(false);
      const Vector3 direction{at.x - from.x, at.y - from.y, at.z - from.z};
      Look(&direction, (flags & kNodeWithGun) == 0, (flags & kNodeTurnOutside) != 0,
           (flags & kNodeAlwaysTurn) != 0, false, true);
      return;
    }
  }
  // 4.
  if (!soldier.CanTakeOrder()) {
    LookForward();
    return;
  }
  // 5. Busy with an action, unless told to look round while acting.
  if (soldier.HasActiveAction() && (soldier.flag_a & kSoldierScansWhileActing) == 0) return;
  // 6.
  Vector3 curious{};
  if (LookAtCuriosity(&curious)) {
    Look(&curious, true, false, false, false, true);
    return;
  }
  const CAITuning& tuning = CAITuning::Get();
  const bool moving = FrontIsMovement(soldier);
  // 7. Sweeping.
  if ((flags & kSweeping) != 0) {
    scan_time_left -= dt;
    if (scan_time_left > 0.0f) {
      // The end of the arc is held, not approached: the same direction is repeated each frame
      // until the sweep time is used up.
      Look(&scan_direction, (flags & kGunScan) == 0, false, false, false, true);
      return;
    }
    scan_time_left = 0.0f;
    flags &= ~kSweeping;
    const float variation = tuning.Float(kAITuningScanningIdleTimeVariation);
    const float r = Draw();
    // The draw spreads the pause evenly about its base: a base of 2.0, a variation of 1.0 and r =
    // 0.25 give 1.75, or about 0.44 when moving.
    idle_time_left = tuning.Float(kAITuningScanningIdleTime) + r * variation - 0.5f * variation;
    if (moving) idle_time_left *= 0.25f;
    return;
  }
  // 8. Pausing.
  idle_time_left -= dt;
  if (idle_time_left > 0.0f) {
    // A null direction on each frame of the pause keeps the look along the soldier's facing.
    Look(nullptr, true, false, false, false, true);
    return;
  }
  idle_time_left = 0.0f;
  flags |= kSweeping;
  const float variation = tuning.Float(kAITuningScanningScanTimeVariation);
  const float r = Draw();
  scan_time_left = tuning.Float(kAITuningScanningScanTime) + r * variation - 0.5f * variation;
  if (moving) scan_time_left *= 0.5f;
  if (!ComputeArc(&arc_left, &arc_right)) {
    // With the pause set to dt, a next frame at least as long tries again. The side bit has not
    // been flipped yet, so the retry keeps to the same side.
    idle_time_left = dt;
    flags &= ~kSweeping;
    return;
  }
  const Vector3 look = moving ? soldier.GetFacing() : soldier.GetLookDirection();
  // The right arc is zero or negative, so one rotation serves both sides; the flip that follows
  // makes them alternate.
  const float angle = (flags & kNextSideLeft) != 0 ? arc_left : arc_right;
  flags ^= kNextSideLeft;
  scan_direction = AIScanRotate(look, angle);
  // The first draw is made only for a soldier on a region.
  if (soldier.nav_region != nullptr) {
    const float r1 = Draw();
    if (r1 < 0.5f) {
      const float r2 = Draw();
      // For a level direction of length one, adding the tangent raises the look by that angle: 0.2
      // adds about 0.203 to y. The sum is longer than one, and Look normalises it when the
      // direction is used.
      scan_direction.y += std::tan(r2 * tuning.Float(kAITuningScanningYScanAngle));
    }
  }
  // The gun scan: the remainder is below 100000, the threshold held to the
  // percentage's range, so the comparison is exact in integers.
  const uint32_t roll = CGameRandom::Get().Generator(CGameRandom::kAI).NextU32() % 100000u;
  const int64_t frequency = std::clamp<int64_t>(tuning.Int(kAITuningScanningGunScanFrequency), 0, 100);
  if (static_cast<int64_t>(roll) < frequency * 1000)
    flags |= kGunScan;
  else
    flags &= ~kGunScan;
  if (GunScanVetoed(soldier)) flags &= ~kGunScan;
  // Movement has the last word: a sweep begun on the move is made with the gun whatever the roll
  // was.
  if (moving) flags |= kGunScan;
  // Nothing is aimed in this frame; the new direction goes out through Look from the next Update
  // that reaches the sweeping step.
  ++sweeps;
  LOG_DEBUG("ai", "scanner: soldier %08X sweeps %s %.3f rad for %.3f s%s", soldier.name_hash,
            angle >= 0.0f && angle <= kScanPi ? "left" : "right", static_cast<double>(angle),
            static_cast<double>(scan_time_left), (flags & kGunScan) != 0 ? " with the gun" : "");
}

// The sums are taken as bit patterns, and float addition rounds, so another order of the terms
// could give another checksum for the same state. The applied direction and the look-at are not
// part of it.
uint32_t CAIScanner::Checksum() const {
  const float times = fov_distance + arc_right + arc_left + right_limit + left_limit + idle_time_left + scan_time_left;
  const float vectors =
      ((scan_direction.z + spare.z) + (scan_direction.y + spare.y)) + (spare.x + scan_direction.x);
  return flags ^ std::bit_cast<uint32_t>(times) ^ std::bit_cast<uint32_t>(vectors);
}

// Passes 2 and 4 write what passes 3 and 5 read, so a change to the order or width of a field has
// to be made on both sides.
bool CAIScanner::Serialize(CBitStream& stream, int pass) {
  switch (pass) {
    case 2:
      WriteObjectRef(stream, soldier_ != nullptr ? soldier_->GetUnit() : nullptr);
      return true;
    // The reference is read only to move the stream past it; the soldier stays the one already
    // set.
    case 3:
      (void)ReadObjectRefAs<CGameObject>(stream);
      return true;
    case 4: {
      for (const Vector3* v : {&scan_direction, &applied_direction, &spare}) {
        stream.WriteFloat(v->x);
        stream.WriteFloat(v->y);
        stream.WriteFloat(v->z);
      }
      stream.WriteFloat(scan_time_left);
      stream.WriteFloat(idle_time_left);
      // A set bit means a marker; after a clear one, a second bit tells a node, followed by its
      // 32-bit hash, from no look-at. The whole share thus takes 641 bits with a marker, 674 with
      // a node and 642 with neither.
      stream.WriteBool(look_at_ == AIScanLookAt::kMarker);
      if (look_at_ != AIScanLookAt::kMarker) {
        stream.WriteBool(look_at_ == AIScanLookAt::kNode);
        if (look_at_ == AIScanLookAt::kNode) stream.WriteBits(look_node_hash_, 32);
      }
      stream.WriteFloat(marker_.x);
      stream.WriteFloat(marker_.y);
      stream.WriteFloat(marker_.z);
      for (float value : {left_limit, right_limit, arc_left, arc_right, fov_distance}) stream.WriteFloat(value);
      stream.WriteBits(flags, 32);
      return true;
    }
    case 5: {
      // The least share: 9 + 2 floats, the marker bit, the presence bit, the
      // marker, 5 floats and the flags. Read whole before any of it is kept,
      // so a refused share leaves the scanner as it was.
      const auto refuse = [this](const char* what) {
        LOG_WARN("ai", "saved scanner of soldier %08X refused: %s", soldier_ != nullptr ? soldier_->name_hash : 0u,
                 what);
        return false;
      };
      if (StreamBitsLeft(stream) < 11u * 32u + 1u) return refuse("short before its look-at node");
      Vector3 directions[3];
      for (Vector3& v : directions) {
        v.x = stream.ReadFloat();
        v.y = stream.ReadFloat();
        v.z = stream.ReadFloat();
      }
      const float scan_time = stream.ReadFloat();
      const float idle_time = stream.ReadFloat();
      AIScanLookAt look_at = AIScanLookAt::kNone;
      uint32_t node_hash = 0;
      if (stream.ReadBool()) {
        look_at = AIScanLookAt::kMarker;
      } else {
        if (StreamBitsLeft(stream) < 1u) return refuse("short in its look-at node");
        if (stream.ReadBool()) {
          if (StreamBitsLeft(stream) < 32u) return refuse("short in its look-at node");
          node_hash = stream.ReadBits(32);
          // A saved hash of 0 names no node, in keeping with LookAtNode, which clears the look-at
          // for it.
          look_at = node_hash != 0 ? AIScanLookAt::kNode : AIScanLookAt::kNone;
        }
      }
      if (StreamBitsLeft(stream) < 9u * 32u) return refuse("short after its look-at node");
      Vector3 marker;
      marker.x = stream.ReadFloat();
      marker.y = stream.ReadFloat();
      marker.z = stream.ReadFloat();
      float values[5];
      for (float& value : values) value = stream.ReadFloat();
      const uint32_t read_flags = stream.ReadBits(32);
      for (const Vector3& v : directions)
        if (!vec3::IsFinite(v)) return refuse("a direction is not a number");
      if (!std::isfinite(scan_time) || !std::isfinite(idle_time)) return refuse("a timer is not a number");
      if (!vec3::IsFinite(marker)) return refuse("its marker is not a number");
      for (float value : values)
        if (!std::isfinite(value)) return refuse("a limit, arc or range is not a number");
      if (values[4] < 0.0f) return refuse("a negative sensing range");
      constexpr uint32_t kKnownFlags =
          kSweeping | kGunScan | kNextSideLeft | kSuspended | kNodeTurnOutside | kNodeAlwaysTurn | kNodeWithGun;
      if ((read_flags & ~kKnownFlags) != 0) return refuse("unknown flag bits");
      // The values follow the order in which pass 4 wrote them: the three directions here, and
      // below them left limit, right limit, left arc, right arc and range from the array.
      scan_direction = directions[0];
      applied_direction = directions[1];
      spare = directions[2];
      scan_time_left = scan_time;
      idle_time_left = idle_time;
      look_at_ = look_at;
      look_node_hash_ = node_hash;
      marker_ = marker;
      left_limit = values[0];
      right_limit = values[1];
      arc_left = values[2];
      arc_right = values[3];
      fov_distance = values[4];
      flags = read_flags;
      // A node that is not in the level any more is dropped at its next use.
      return true;
    }
    default:
      return true;
  }
}
