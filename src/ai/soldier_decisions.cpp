// The soldier's tactical decisions that its actions and its update ask:
// lowering the weapon for a friend or an obstacle ahead, the pose to aim
// from, the fire mode, the fire zone's direction, the facing and turn clip
// at an arrival, the cover posture and the step back from a low wall.
#include <algorithm>
#include <cmath>

#include "ai/actions/ai_action_manager.h"
#include "ai/actions/ai_action_request.h"
#include "ai/actions/soldier_action_requests.h"
#include "ai/actions/soldier_actions.h"
#include "ai/ai_manager.h"
#include "ai/ai_move_sequencer.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "ai/ai_tuning.h"
#include "ai/free_positions.h"
#include "ai/nav/nav_cell.h"
#include "ai/nav/nav_world.h"
#include "characters/human.h"
#include "core/debug/log.h"
#include "core/serial/serializable.h"
#include "core/time/game_random.h"
#include "rules/faction_manager.h"
#include "script/npc/group_member_script.h"
#include "world/core.h"
#include "world/game_object.h"
#include "world/weapon.h"
#include "world/weapon_record.h"

namespace {

// Eye-to-eye distance at which a friend stops mattering for lowering the weapon; exactly 4.5 is
// already too far.
constexpr float kLowerWeaponReach = 4.5f;
constexpr float kObstructionProbe = 1.2f;
// Height above the soldier's position that replaces the fire point's own height while he kneels.
constexpr float kKneelingGunHeight = 1.05f;
constexpr int kMaxFactionSoldiers = 128;

constexpr int32_t kDecisionIdleStd = 0;
constexpr int32_t kDecisionIdleStdSight = 1;
constexpr int32_t kDecisionIdleKnl = 2;
constexpr int32_t kDecisionIdleKnlSight = 3;
constexpr int32_t kPinnedPosture = 14;

// Drops the height and normalises. A zero or NaN length gives the zero vector instead of a
// division by zero, and StepAwayFromLowWall relies on that to notice a missing direction.
Vector3 HorizontalUnit(float x, float z) {
  const float length = std::sqrt(x * x + z * z);
  if (!(length > 0.0f)) return Vector3{0.0f, 0.0f, 0.0f};
  return Vector3{x / length, 0.0f, z / length};
}

// Heading in [0, 2 pi), counted from +x with the sign of z reversed: +x gives 0, -z gives pi/2 and
// +z gives 3 pi/2.
float DecisionHeading(const Vector3& v) {
  float h = -std::atan2(v.z, v.x);
  if (h < 0.0f) h += kTwoPi;
  // Adding a full turn to a tiny negative angle can round to exactly 2 pi, which has to fold back
  // to 0.
  if (h >= kTwoPi) h -= kTwoPi;
  return h;
}

bool IsShiftPoseId(int32_t p) { return p == 4 || p == 5 || p == 6 || p == 7 || p == 12 || p == 13; }

}  // namespace

// Picks a turn code for going from direction a to direction b. With a cell flag the unsigned angle
// chooses the size of the turn and the flag chooses between the two code families; without one the
// signed heading difference goes to AITurnCodeForHeading. Input that is not finite gives the
// straight code, 12 for a single soldier and 14 otherwise.
int32_t AITurnCode(const uint8_t* cell_flag, const Vector3& a, const Vector3& b, bool single) {
  const int32_t straight = single ? 12 : 14;
  if (cell_flag != nullptr) {
    // Both vectors are expected to be unit length. The clamp keeps rounding such as 1.0000001 from
    // making acos return NaN.
    const float dot = std::clamp(a.x * b.x + a.y * b.y + a.z * b.z, -1.0f, 1.0f);
    const float angle = std::acos(dot);
    if (!std::isfinite(angle)) return straight;
    const bool flag = *cell_flag != 0;
    if (angle < 0.79f) return straight;
    if (angle < 1.31f) return flag ? 11 : 5;
    // A right angle, 1.57, lands here and gives 10 with the flag set or 6 without it.
    if (angle < 1.83f) return flag ? 10 : 6;
    if (angle < 2.35f) return flag ? 9 : 7;
    return 8;
  }
  float h = DecisionHeading(b) - DecisionHeading(a);
  if (!std::isfinite(h)) return straight;
  // The difference of two headings lies between -2 pi and 2 pi, so one added turn is enough: from
  // 6.0 to 0.5 is -5.5, which becomes about 0.78 and then code 5.
  h = std::fmod(h, kTwoPi);
  if (h < 0.0f) h += kTwoPi;
  return AITurnCodeForHeading(h, single);
}

// Expects h already wrapped to [0, 2 pi), since a negative value would fall into the straight
// band. That band spans the wrap, from 5.75 up through 0 to 0.52; a half turn, 3.14, gives 8.
int32_t AITurnCodeForHeading(float h, bool single) {
  if (!std::isfinite(h)) return single ? 12 : 14;
  if (h < 0.52f || h >= 5.75f) return single ? 12 : 14;
  if (h < 1.31f) return 5;
  if (h < 1.83f) return 6;
  if (h < 2.61f) return 7;
  if (h < 3.67f) return 8;
  if (h < 4.45f) return 9;
  return 11;
}

// True when a soldier of the same faction stands close ahead in the line of sight. The cheap tests
// on state, pose and cell come first, because the search afterwards goes through the manager's
// whole soldier array.
bool CAISoldier::ShouldLowerWeapon(bool check_posture) const {
  const CAITeam* team = GetTeam();
  if (team == nullptr) return false;
  if (!IsAnimationFrontIdle() && !IsWeaponTimerRunning()) return false;
  if (nav_region == nullptr || nav_cell == nullptr) return false;
  const Vector3 scan = sight.direction;
  if ((nav_cell->CellFlags() & 0x20u) != 0) {
    const Vector3 along = HorizontalUnit(nav_cell->B().x - nav_cell->A().x, nav_cell->B().z - nav_cell->A().z);
    // The wall's side direction: the cell's left normal.
    const Vector3 side{-along.z, 0.0f, along.x};
    // On a cell with this flag the search goes on just when the soldier looks towards the
    // left-normal side. For an edge running along +x that side is +z, so a look with negative z
    // ends here.
    if (scan.x * side.x + scan.z * side.z < 0.0f) return false;
  }
  if (IsCharacterInCoverSight() || IsCharacterInActivityPose()) return false;
  // The posture tests are optional, so a caller can ask about friends ahead whatever basic pose
  // the soldier is in.
  if (check_posture) {
    if (AIIsBasicPose(CharacterPose())) return false;
    if (team->stored_mode == 7 && fire_team_slot == 3) return false;
  }
  const Vector3 eye = GetEyePosition();
  const uint32_t faction = core != nullptr ? core->GetFaction() : 0;
  const int own_class = GetStanceClass();
  int seen = 0;
  for (CGameObject* unit : CAIManager::Get().SoldierUnitArray()) {
    const CAISoldier* other = GetUnitAISoldier(unit);
    if (other == nullptr || other == this || other->core == nullptr || other->core->GetFaction() != faction) continue;
    // Counts the other soldiers of the faction before the distance test, so those far away use up
    // the limit too.
    if (++seen > kMaxFactionSoldiers) break;
    const Vector3 e = other->GetEyePosition();
    const float dx = e.x - eye.x;
    const float dy = e.y - eye.y;
    const float dz = e.z - eye.z;
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Written so that a zero or NaN distance is skipped before the division below.
    if (!(d > 0.0f) || d >= kLowerWeaponReach) continue;
    const float dot = (dx * scan.x + dy * scan.y + dz * scan.z) / d;
    // The cosine grows as the friend nears the centre of the look, and the limit depends on both
    // eye positions. A friend whose stance class is below the soldier's own does not count.
    if (dot >= AIConeCosineForWidth(eye, e) && own_class <= other->GetStanceClass()) return true;
  }
  return false;
}

// Tests a short stretch ahead of the muzzle: the line between the fire point and a probe 1.2 along
// the facing. A blocked line counts unless the soldier is in a shift, cover-sight or activity
// pose.
bool CAISoldier::IsWeaponObstructed() const {
  if ((flag_a & (1u << 14)) != 0 || IsPlayingActionKind4to7() || nav_cell == nullptr) return false;
  Vector3 origin = GetFirePoint(false);
  // Replaced before the probe is derived, so both ends of the tested line move together.
  if (IsCharacterKneeling()) origin.y = GetPosition().y + kKneelingGunHeight;
  const Vector3 direction = GetFacing();
  const Vector3 probe{origin.x + kObstructionProbe * direction.x, origin.y + kObstructionProbe * direction.y,
                      origin.z + kObstructionProbe * direction.z};
  return !IsShotClear(probe, &origin, false) && !IsInShiftPose(false) && !IsCharacterInCoverSight() &&
         !IsCharacterInActivityPose();
}

// The rules run from strongest to weakest and the first that applies answers: weapon timer,
// mounted weapon, kept current pose, then the plain sight pose. If both force flags are set,
// standing wins.
int32_t CAISoldier::ChooseSightPose(bool force_standing, bool force_kneeling, bool use_held_object, bool keep_special,
                                    bool keep_shifted) const {
  (void)use_held_object;
  const int32_t pose = CharacterPose();
  bool standing = IsCharacterStanding();
  if (force_standing) {
    standing = true;
  } else if (force_kneeling) {
    standing = false;
  }
  // 2. A weapon pose while the record is not holding fire.
  const CHuman* human = Character();
  const CAILeaderRecord& leader = GetLeaderRecord();
  // A leader record in state 2 or with bit 0x80 blocks this rule, as does keep_shifted, and the
  // choice moves on to the rules below.
  if (human != nullptr && IsWeaponTimerRunning() && !keep_shifted && leader.state != 2 &&
      (leader.flags & 0x80u) == 0)
    return standing ? kDecisionIdleStd : kDecisionIdleKnl;
  // 3. A mounted weapon names its own gunner pose.
  const CWeapon* weapon = GetCurrentWeapon();
  if (weapon != nullptr && weapon->IsMounted()) {
    const int32_t gunner = weapon->GetGunnerPose(standing ? 3 : 0);
    // An answer outside 0 to 41 is not taken as a pose, and the later rules decide.
    if (gunner >= 0 && gunner < 42) return gunner;
  }
  // 4.
  if (keep_shifted && standing && IsShiftPoseId(pose)) return pose;
  // A shifted pose is kept just while standing; this rule has no such condition.
  if (keep_special && (IsCharacterInActivityPose() || IsCharacterInCoverSight())) return pose;
  return standing ? kDecisionIdleStdSight : kDecisionIdleKnlSight;
}

int32_t CAISoldier::GetFireMode(bool alternate) const {
  // The weapon records carry no mode table: every entry reads as absent.
  (void)alternate;
  // Bit 0 on the soldier or bit 0 on his team is enough for mode 8; a soldier without a team is
  // judged by his own bit.
  if ((flag_a & 0x1u) != 0) return 8;
  const CAITeam* team = GetTeam();
  if (team != nullptr && (team->team_flags & 0x1u) != 0) return 8;
  return 2;
}

void CAISoldier::SetFireZoneDirection(const Vector3& direction) {
  // Set even when there is no fire zone to update.
  flag_a |= 1u << 26;
  if (fire_zone == nullptr) return;
  // The height is dropped, so a purely vertical direction leaves a reach of zero.
  const Vector3 unit = HorizontalUnit(direction.x, direction.z);
  const float length = CAITuning::Get().Float(kAITuningPointFireFireZoneLen);
  // The reach is an offset, not a world point; its start is the soldier's position at the time of
  // the call.
  fire_zone->reach = Vector3{unit.x * length, 0.0f, unit.z * length};
  fire_zone->position = GetPosition();
}

int32_t CAISoldier::GetStackIndex() const {
  // The team's running move sequence places its members by record, mapped
  // through the fill order; without one the soldier's own stack word holds.
  const CAITeam* team = GetTeam();
  const CAIMoveSequencer* sequencer = team != nullptr ? team->GetActionMoveSequencer(nullptr) : nullptr;
  int index = -1;
  // The bounds check protects the fill-order table. A soldier without a core, or one the sequencer
  // has no record for, falls back to his stored index.
  if (sequencer != nullptr && core != nullptr &&
      sequencer->FindRecord(CSerializable::GetId(core), &index) != nullptr && index >= 0 &&
      index < CAIFormation::kSlots)
    return CAIFormation::kFillOrder[index];
  return stack_index;
}

// The order of the rules matters: once the fourth has returned 1 for targets with bit 0 clear, the
// facing comparison at the end deals solely with targets that have it set.
int32_t CAISoldier::ChooseArrivalTurn(const CAITarget& target) const {
  const CAITeam* team = GetTeam();
  const bool bit0 = (target.flags & 0x1u) != 0;
  // 1. A team carrying a casualty turns as one.
  if (team != nullptr && !bit0) {
    bool carrying = false;
    const_cast<CAITeam*>(team)->ForEachMemberSoldier([&](CAIActor* member) {
      if (static_cast<CAISoldier*>(member)->IsCarrying()) carrying = true;
    });
    if (carrying) return 13;
  }
  // 2.
  if (target.kind == 5 && bit0) return 14;
  // 3.
  if ((nav_region == nullptr || nav_region->IsIndoor()) && (target.flags & 0x4u) != 0 && !bit0) return 13;
  // 4.
  if (!bit0) return 1;
  // 5.
  Vector3 a;
  Vector3 b;
  // Has to run first, because its result is both the start direction of the turn and the fallback
  // for the stack facing.
  GetWallFacing(a, target);
  GetStackFacing(b, target, a);
  const bool single = team != nullptr && const_cast<CAITeam*>(team)->members.Count() == 1;
  // The null flag selects the signed heading comparison in AITurnCode.
  return AITurnCode(nullptr, a, b, single);
}

// Gives the horizontal direction to the target, and swaps it for the wall's direction for certain
// stack places. A target straight above or at the soldier's own position gives a zero vector.
void CAISoldier::GetWallFacing(Vector3& out, const CAITarget& target) const {
  const Vector3 here = GetPosition();
  out = HorizontalUnit(target.point.x - here.x, target.point.z - here.z);
  const CAITeam* team = GetTeam();
  if (team == nullptr || nav_cell == nullptr) return;
  const int32_t stack = GetStackIndex();
  Vector3 wall = HorizontalUnit(nav_cell->B().x - nav_cell->A().x, nav_cell->B().z - nav_cell->A().z);
  // An edge can run either way, so it is flipped to agree with the approach: wall (1, 0) against
  // approach (-0.6, 0.8) has dot -0.6 and becomes (-1, 0).
  if (wall.x * out.x + wall.z * out.z < 0.0f) wall = Vector3{-wall.x, 0.0f, -wall.z};
  const int size = const_cast<CAITeam*>(team)->members.Count();
  // Needs both low target bits, and stack place 2 in a team of three or places 1 and 2 in a team
  // of four.
  if ((target.flags & 0x3u) == 0x3u && ((size == 3 && stack == 2) || (size == 4 && (stack == 2 || stack == 1))))
    out = wall;
}

// Decides which way a soldier looks from team size and stack place. The fallback stands when there
// is no team, no cell is found near the target, or the table below names no facing for his place.
void CAISoldier::GetStackFacing(Vector3& out, const CAITarget& target, const Vector3& fallback) const {
  out = fallback;
  const CAITeam* team = GetTeam();
  if (team == nullptr) return;
  CNavWorld* world = CNavWorld::Get();
  const Vector4 at{target.point.x, target.point.y, target.point.z, 1.0f};
  CNavCell* wall = nullptr;
  float distance = 1e36f;
  // The cell found here serves just as proof that navigation data exists near the target; the side
  // direction below comes from the soldier's own cell.
  if (world == nullptr ||
      !CNavWorld::FindNearestPoint(world, nullptr, &at, nullptr, nullptr, nullptr, &distance, &wall, nullptr,
                                   nullptr, nullptr) ||
      wall == nullptr)
    return;
  const Vector3 d = fallback;
  // Quarter turns in the ground plane: for d = (0, 0, 1) left is (-1, 0, 0) and right is (1, 0,
  // 0).
  const Vector3 left{-d.z, 0.0f, d.x};
  const Vector3 right{d.z, 0.0f, -d.x};
  Vector3 side{0.0f, 0.0f, 1.0f};
  if (nav_cell != nullptr) {
    const Vector3 along = HorizontalUnit(nav_cell->B().x - nav_cell->A().x, nav_cell->B().z - nav_cell->A().z);
    side = Vector3{-along.z, 0.0f, along.x};
  }
  const bool bit1 = (target.flags & 0x2u) != 0;
  // Bit 1 outranks the target's third point: with both set, the third point is ignored.
  const bool explicit_facing = (target.flags & kTargetThirdPoint) != 0 && !bit1;
  const Vector3 e = target.third_point;
  const Vector3 back{-d.x, 0.0f, -d.z};
  const int size = const_cast<CAITeam*>(team)->members.Count();
  const int32_t stack = GetStackIndex();
  // Places not named keep the fallback, such as place 0 in a team of three or place 3 in a team of
  // four, and so does everyone in a team of another size.
  switch (size) {
    case 2:
      if (stack != 3) out = explicit_facing ? e : back;
      return;
    case 3:
      if (stack == 2) out = explicit_facing ? e : (bit1 ? side : left);
      if (stack == 1) out = explicit_facing ? e : back;
      return;
    case 4:
      if (stack == 2) out = explicit_facing ? e : (bit1 ? side : left);
      if (stack == 1) out = explicit_facing ? e : (bit1 ? side : right);
      if (stack == 0) out = explicit_facing ? e : back;
      return;
    default:
      return;
  }
}

// True when the eye is within the radius of the point and, if a direction is given, not behind the
// point along it. An eye exactly to the side passes, and an eye on the point skips the direction
// test.
bool CAISoldier::IsNearAndInFront(const Vector3& point, const Vector3* direction, float radius) const {
  const Vector3 eye = GetEyePosition();
  const float dx = eye.x - point.x;
  const float dy = eye.y - point.y;
  const float dz = eye.z - point.z;
  const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
  if (direction != nullptr && d > 0.0f &&
      (dx * direction->x + dy * direction->y + dz * direction->z) / d < 0.0f)
    return false;
  return d < radius;
}

int32_t CAISoldier::ChooseCoverPosture(int32_t kind, const CNavCell* wall_cell, const Vector3& point) {
  // 1.
  const int32_t base = (flag_b & kSoldierStandsWhenIdle) != 0 ? 1 : 0;
  // The base posture 0 or 1 pairs with 2 or 3, so the idle flag is kept whichever of the two is
  // chosen.
  const int32_t raised = base + 2;
  // 2. The draw is always taken.
  const float u = CGameRandom::Get().Generator(CGameRandom::kAI).NextFloat();
  // Six draws in ten give the raised posture; the rules below may replace it.
  int32_t choice = u < 0.6f ? raised : base;
  // 3.
  if (IsCarrying() || IsTeamLeader() || threat_list.GetPrimaryTarget() != nullptr) choice = raised;
  // 4.
  if ((flag_b & kSoldierPinned) != 0) return kPinnedPosture;
  // 5.
  CNavWorld* world = CNavWorld::Get();
  const Vector4 at{point.x, point.y, point.z, 1.0f};
  CNavCell* nearest = nullptr;
  int point_class_out = 0;
  float distance = 1e36f;
  // This return comes before the override is read, so a waiting posture_override stays for a later
  // call.
  if (world == nullptr ||
      !CNavWorld::FindNearestPoint(world, nullptr, &at, nullptr, nullptr, nullptr, &distance, &nearest,
                                   &point_class_out, nullptr, nullptr) ||
      nearest == nullptr)
    return raised;
  // 6.
  CAITeam* team = GetTeam();
  if (kind >= 1 && kind <= 3 && wall_cell != nullptr) {
    const uint16_t flags = wall_cell->CellFlags();
    const float height = wall_cell->HeightValue();
    const bool low_wall = (flags & 0x40u) != 0 && height < 1.1f;
    // The raised case is tested first, which settles the overlap of the two height ranges: a wall
    // of 1.05 with bit 0x40 is below 1.1 and above 1.0, and gives raised.
    if (low_wall || (flags & 0x20u) != 0 || (point_class_out == 1 && IsTeamLeader())) {
      choice = raised;
    } else if ((flags & 0x40u) != 0 && height > 1.0f && height < 9.9f) {
      choice = base;
    }
  } else if (kind == 6) {
    if (fire_team_slot == 3) choice = 1;
  } else if (kind == 7) {
    if (fire_team_slot == 3) choice = 1;
    if (team != nullptr) {
      const bool split = (team->team_flags & kTeamSplit) != 0;
      // Finds the lowest slot whose member is not carrying; he alone gets posture 0. If slot 1
      // carries and slot 2 does not, the soldier in slot 2 gets it and the search stops.
      for (int32_t slot = 1; slot <= 4; ++slot) {
        CAISoldier* member = team->FindMemberBySlot(slot, split);
        if (member == nullptr || member->IsCarrying()) continue;
        if (member == this) choice = 0;
        break;
      }
    }
  }
  // 7.
  if (posture_override != -1) {
    // The override works once: it is reset as it is read, and it outranks the choice made above as
    // well as the health test below.
    const int32_t answer = posture_override;
    posture_override = -1;
    return answer;
  }
  // 8.
  if (!CanTakeOrder() || CharacterHealthState() != 0) return 2;
  return choice;
}

// Queues a short move straight back from the wall edge when the soldier stands close to one. False
// means that nothing was added to his actions.
bool CAISoldier::StepAwayFromLowWall(const Vector3& fallen_at) {
  (void)fallen_at;
  if (IsIncapacitated() || nav_cell == nullptr) return false;
  const uint16_t flags = nav_cell->CellFlags();
  if ((flags & 0x40u) == 0 || !(nav_cell->HeightValue() < 9.9f)) return false;
  // The wall edge's nearest point within 2.5 across, the wall's line within
  // 1.0.
  const Vector3 here = GetPosition();
  const Vector3 a = nav_cell->A();
  const Vector3 b = nav_cell->B();
  const float ex = b.x - a.x;
  const float ez = b.z - a.z;
  const float length2 = ex * ex + ez * ez;
  // A cell edge without horizontal length would make both divisions below divide by zero.
  if (!(length2 > 0.0f)) return false;
  float t = ((here.x - a.x) * ex + (here.z - a.z) * ez) / length2;
  // Distance to the endless line through the edge, while the clamped t gives the nearest point of
  // the edge itself. With a = (0, 0), b = (4, 0) and the soldier at (5, 0.5), t is 1.25 and clamps
  // to 1; the line is 0.5 away and the edge about 1.12, so both limits hold.
  const float line_distance = std::fabs((here.x - a.x) * ez - (here.z - a.z) * ex) / std::sqrt(length2);
  t = std::clamp(t, 0.0f, 1.0f);
  const float nx = a.x + t * ex - here.x;
  const float nz = a.z + t * ez - here.z;
  const float edge_distance = std::sqrt(nx * nx + nz * nz);
  if (edge_distance > 2.5f || line_distance > 1.0f) return false;
  // Back from the wall, away from its nearest point.
  const float snap = CAITuning::Get().Float(kAITuningFormationEdgeSelectionSnapDistance);
  const Vector3 away = HorizontalUnit(-nx, -nz);
  // A soldier standing exactly on the edge has no direction to step back in.
  if (!(away.x != 0.0f || away.z != 0.0f)) return false;
  const Vector3 room{here.x + away.x * snap, here.y, here.z + away.z * snap};
  // The goal lies 0.1 short of the spot tested for room, and both have to be free before he moves.
  const Vector3 point{here.x + away.x * (snap - 0.1f), here.y, here.z + away.z * (snap - 0.1f)};
  if (!AIIsPositionFree(here, this, room, false, nullptr, nullptr, 0.0f, false, true, false, 0.0f, true)) return false;
  if (!AIIsPositionFree(here, this, point, false, nullptr, nullptr, 0.0f, true, true, false,
                        CAITuning::Get().Float(kAITuningFormationLineFormationSpacing), true))
    return false;
  // Checked before anything is queued, so a soldier who is busy or already walking keeps his
  // present action.
  if (IsPlayingActionKind4to7() || (flag_a & kSoldierBusy) != 0 || IsWalkingPath()) return false;
  AIPointList points;
  points.PushBack(AIPoint{point.x, point.y, point.z});
  const CHuman* human = Character();
  const int32_t move_kind = human != nullptr && human->IsPlayingClip(CharacterPose()) ? 12 : 13;
  CAISoldierMoveActionRequest request(this, GetFacing(), points, move_kind, CharacterPose(), nullptr, 0);
  points.Clear();
  const CAIActionHandle handle = CAISoldierMoveAction::Queue(request);
  // Without a list to hold the action the step has not begun, so the caller is told false.
  if (AddAction(handle, kChannelTeam, nullptr, false) == kNoActionList) return false;
  LOG_DEBUG("ai", "soldier %08X steps back from a low wall to (%.2f, %.2f)", name_hash, static_cast<double>(point.x),
            static_cast<double>(point.z));
  return true;
}

// A unit without a core or without a member script is not ready; with a script, its normal state
// alone counts.
bool CAISoldier::IsUnitReady() const {
  if (core == nullptr) return false;
  // A player's soldier answers through his member script of the "Player"
  // kind, which never holds a script command.
  if (const CGroupMemberScript* script = core->GetGroupMemberScript())
    return script->GetAIState() == CGroupMemberScript::kAIStateNormal;
  return false;
}
