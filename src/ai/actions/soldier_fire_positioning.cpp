// The fire action's positioning: the in-position test, the partner, the
// lean, the three set-ups by mode, the poses to fire and duck in, the corner
// spot and the move along the wall, and the call-outs of friends in the line
// of fire.
#include <cmath>

#include "ai/actions/ai_action_manager.h"
#include "ai/actions/segment_probe.h"
#include "ai/actions/soldier_actions.h"
#include "ai/actions/soldier_fire_action.h"
#include "ai/actor_handle.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_squad.h"
#include "ai/ai_team.h"
#include "ai/ai_tuning.h"
#include "ai/formation.h"
#include "ai/free_positions.h"
#include "ai/leader_record.h"
#include "ai/nav/nav_cell.h"
#include "ai/nav/nav_world.h"
#include "ai/threat_list.h"
#include "audio/audio_services.h"
#include "audio/voice_over_events.h"
#include "characters/soldier.h"
#include "core/debug/log.h"
#include "core/math/vector3_arith.h"
#include "rules/side_relations.h"
#include "world/game_object.h"

namespace {

using Request = CAISoldierFireActionRequest;

Vector3 Negate(const Vector3& a) { return Vector3{-a.x, -a.y, -a.z}; }

// The unit vector, each part divided by the length; the null vector stays null.
Vector3 UnitDivided(const Vector3& v) {
  // The negated test also catches a length that is not a number, so the result is the null vector
  // and no NaN spreads into later products.
  const float length = std::sqrt(vec3::Dot(v, v));
  if (!(length > 0.0f)) return Vector3{0.0f, 0.0f, 0.0f};
  return Vector3{v.x / length, v.y / length, v.z / length};
}

// Height is dropped before the division, so the result has length 1 in the horizontal plane; a
// purely vertical input gives the null vector.
Vector3 FlatUnitDivided(const Vector3& v) { return UnitDivided(Vector3{v.x, 0.0f, v.z}); }

uint32_t PositioningUnitId(const CGameObject* unit) { return unit != nullptr ? CSerializable::GetId(unit) : 0u; }

// Compares axis by axis, a box and not a sphere, with the tolerance itself counted as near.
// Without with_height, two points on different floors can match.
bool Near(const Vector3& a, const Vector3& b, float tolerance, bool with_height) {
  return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.z - b.z) <= tolerance &&
         (!with_height || std::fabs(a.y - b.y) <= tolerance);
}

// Usable cover: low cover, high cover, or flag 0x20.
bool IsUsableCover(const CNavCell* cell) {
  if (cell == nullptr) return false;
  // The height limit belongs to flag 0x40 alone: a cell with that flag and height 1.1 or more must
  // qualify as high cover or through 0x20.
  const bool low = (cell->CellFlags() & 0x40) != 0 && cell->HeightValue() < 1.1f;
  return low || cell->IsHighCover() || (cell->CellFlags() & 0x20) != 0;
}

// Offset of slot 2 in the formation kinds the corner uses: kind 6 (-1, 0)
// for the spot beside the corner, kind 2 (0, -1) for the duck point.
constexpr float kCornerSpotOffset[2] = {-1.0f, 0.0f};
constexpr float kDuckOffset[2] = {0.0f, -1.0f};

// The formation offset (x across, z along) in the frame whose forward is
// `forward` (horizontal).
Vector3 TurnOffset(float x, float z, const Vector3& forward) {
  // The right-hand axis is the forward turned in the plane: forward (0, 0, 1) gives right (1, 0,
  // 0), so the offset (-1, 0) becomes (-1, 0, 0). A vertical or null forward gives a null offset.
  const Vector3 f = FlatUnitDivided(forward);
  const Vector3 right{f.z, 0.0f, -f.x};
  return vec3::Add(vec3::Scale(right, x), vec3::Scale(f, z));
}

}  // namespace

// Without a cell there is no wall to measure from, and the corner point itself is the answer.
void GetCoverCornerPosition(const CNavCell* cell, const Vector3& corner_point, Vector3& out) {
  if (cell == nullptr) {
    out = corner_point;
    return;
  }
  Vector3 d = SegmentDirection(cell);
  // The direction has to lead out past the wall's end, so it is kept at the B end and turned round
  // otherwise. A corner point that matches neither end within 0.05 on each axis, height included,
  // is treated as the A end.
  if (!Near(corner_point, cell->B(), 0.05f, true)) d = Negate(d);
  const Vector3 side = SegmentSideDirection(cell);
  const CAITuning& tuning = CAITuning::Get();
  const float snap = tuning.Float(kAITuningFormationEdgeSelectionSnapDistance);
  const float spacing = tuning.Float(kAITuningFormationLineFormationSpacing);
  // The snap distance moves the point off the wall face and half the spacing moves it beyond the
  // corner: with a snap of 0.5 and a spacing of 2, that is 0.5 out and 1 along.
  out = vec3::Add(vec3::Add(corner_point, vec3::Scale(side, snap)), vec3::Scale(d, 0.5f * spacing));
}

CAISoldier* CAISoldierFireAction::GetPartner() const {
  const CAISoldier* soldier = Soldier();
  CAITeam* team = soldier != nullptr ? soldier->GetTeam() : nullptr;
  if (team == nullptr) return nullptr;
  // The standing soldier is paired with the team's leader, the kneeling one with the member in
  // slot 3. FindEdgeFirePoint hands the result to its free-position test, and it can be null.
  if (request_.HasOption(Request::kStanding)) return team->GetLeaderSoldier();
  return team->FindMemberBySlot(3, false);
}

// Asked repeatedly until the soldier has arrived. The answer is kept in state_flags, so once
// kInPosition is set (with kLeanActive for the corner and exposed kinds) later movement does not
// undo it here.
bool CAISoldierFireAction::CheckInPosition() {
  const Request& request = request_;
  CAISoldier* soldier = Soldier();
  if (soldier == nullptr) return false;
  // An order that needs no position, or forbids positioning, counts as placed at once; both flags
  // are set so that the lean is active too.
  if (!request.HasOption(Request::kRequirePosition) || request.HasOption(Request::kNoPositioning)) {
    state_flags |= kInPosition | kLeanActive;
    return true;
  }
  const bool idle = soldier->IsAnimationFrontIdle();
  if (request.kind == Request::kPlain) {
    // A plain order first waits for the take-cover action queued by the set-up; until that has
    // finished, the distance to the stand point is not looked at.
    CAIAction* cover = CAIActionManager::Get().Find(handles[2]);
    if (cover != nullptr && !cover->IsFinished()) return false;
    // Taking cover may have changed the soldier's stance, so the request's kStanding is brought
    // into line with it. The pose, partner and spot choices read that option.
    if (!handles[2].IsNone()) {
      if (soldier->IsCharacterStanding()) {
        request_.options |= Request::kStanding;
      } else {
        request_.options &= ~Request::kStanding;
      }
    }
    // Arrival needs an idle animation as well as nearness, so a soldier still walking through the
    // 2.0 radius is not yet placed.
    if ((state_flags & kInPosition) == 0 && idle &&
        AIIsWithinReach(soldier->GetPosition(), request.stand_point, 2.0f)) {
      state_flags |= kInPosition;
    }
    return (state_flags & kInPosition) != 0;
  }
  if (request.kind != Request::kCorner && request.kind != Request::kExposed) return true;
  // Both flags are needed for the short cut. The failure path at the end clears kInPosition but
  // leaves kLeanActive, so the next call runs the whole test again.
  if ((state_flags & (kInPosition | kLeanActive)) == (kInPosition | kLeanActive)) return true;
  const float reach = request.kind == Request::kCorner ? kCornerReach : kOverCoverReach;
  if (!AIIsWithinReach(soldier->GetPosition(), request.stand_point, reach) || !idle ||
      (soldier->flag_a & kSoldierBusy) != 0)
    return false;
  state_flags |= kInPosition | kLeanActive;
  if (request.kind == Request::kCorner) return true;
  // Over cover: the wall the soldier stands at must be usable cover.
  if (IsUsableCover(soldier->nav_cell)) {
    request_.corner_cell = soldier->nav_cell;
    return true;
  }
  // The cell given with the order is the fallback when the soldier's present cell offers no cover.
  if (IsUsableCover(request.corner_cell)) return true;
  // Takes back the flag set above, so that an exposed order without usable cover keeps waiting.
  state_flags &= ~kInPosition;
  return false;
}

void CAISoldierFireAction::ResetLean() {
  CAISoldier* soldier = Soldier();
  if (soldier == nullptr) return;
  // From a basic pose the lean sets up kneeling at the sight.
  const int32_t pose = soldier->CharacterPose();
  setup_pose = AIIsBasicPose(pose) ? 3 : pose;
  setup_look = soldier->GetFacing();
  // Clears the offset that UpdateLean writes, so no lean from an earlier position carries over.
  soldier->action_vector = Vector3{0.0f, 0.0f, 0.0f};
}

// Writes the lean as an offset from the eye to a point just past the corner. It relies on
// edge_direction, which StartAtCorner sets; every other case gets a null offset.
void CAISoldierFireAction::UpdateLean() {
  CAISoldier* soldier = Soldier();
  if (soldier == nullptr) return;
  const Request& request = request_;
  if (request.kind == Request::kCorner && request.corner_cell != nullptr) {
    const Vector3 eye = soldier->GetEyePosition();
    const Vector3 side = SegmentSideDirection(request.corner_cell);
    // The corner is lifted to eye height, then moved 0.5 beyond the wall's end and 0.1 off its
    // face. With the corner at (4, 0, 0), edge_direction (1, 0, 0), side (0, 0, 1) and the eye at
    // (3, 1.6, 1), the point is (3.5, 1.6, 0.1) and the offset (0.5, 0, -0.9).
    const Vector3 p = vec3::Add(vec3::Sub(Vector3{request.corner_point.x, eye.y, request.corner_point.z}, vec3::Scale(edge_direction, 0.5f)),
                          vec3::Scale(side, 0.1f));
    soldier->action_vector = vec3::Sub(p, eye);
    return;
  }
  soldier->action_vector = Vector3{0.0f, 0.0f, 0.0f};
}

bool CAISoldierFireAction::StartInPlace() {
  CAISoldier* soldier = Soldier();
  if (soldier == nullptr) return false;
  Request& request = request_;
  if (request.HasOption(Request::kGetLOSFirst)) {
    // Despite its name this holds the sector's cosine. Without a sector it is -1.5, less than the
    // smallest possible cosine of -1, so no direction can lie below it.
    const float distance = (state_flags & kSectorLimited) != 0 ? request.sector_dot : -1.5f;
    // Bits 17 and 24 of the options go over unchanged, while a player's order is translated into
    // bit 13 of the other action's word.
    const uint32_t passed = (request.options & ((1u << 17) | (1u << 24))) |
                            (request.HasOption(Request::kPlayerOrder) ? (1u << 13) : 0u);
    CAISoldierGetLOSActionRequest sight(soldier, request.aim_point, nullptr, request.aim_point,
                                        CAIActionHandle::None(), nullptr, 0.0f, nullptr, nullptr, 12, distance,
                                        nullptr, passed);
    handles[3] = CAISoldierGetLOSAction::Queue(sight);
    soldier->AddAction(handles[3], 99, nullptr, false);
  }
  // The look direction is worked out the same way as over cover, including the refusal when the
  // target point coincides with the body.
  return StartOverCover();
}

bool CAISoldierFireAction::StartOverCover() {
  CAISoldier* soldier = Soldier();
  if (soldier == nullptr) return false;
  const Vector3 look = UnitDivided(vec3::Sub(request_.aim_point, soldier->GetBodyPosition()));
  // The exact comparison with zero works because UnitDivided returns exact zeros for a null
  // vector.
  if (look.x == 0.0f && look.y == 0.0f && look.z == 0.0f) {
    // Nowhere to look: the soldier stands on its target point.
    VOEventPayload payload;
    payload.event = kVOCannotLook;
    payload.subject = owner_unit != nullptr ? CSerializable::GetId(owner_unit) : 0u;
    PostVOMessage(CVOManager::Get().GetListenerId(), CAIManager::Get().GetListenerId(), payload);
    // The action ends itself here, and the false that follows tells the set-up to stop.
    Finish(kFinishNormal);
    return false;
  }
  // UpdateCallouts reads this direction as the gaze when it looks for friends in the line of fire.
  soldier->view_direction = look;
  return true;
}

// Settles the wall cell, then the corner, then the directions derived from them, and last the spot
// to move to. Each step reads what the one before stored, so the order matters.
bool CAISoldierFireAction::StartAtCorner() {
  CAISoldier* soldier = Soldier();
  if (soldier == nullptr) return false;
  Request& request = request_;
  Vector3 corner = request.corner_point;
  if (request.corner_cell == nullptr) {
    const Vector4 at{request.stand_point.x, request.stand_point.y, request.stand_point.z, 1.0f};
    CNavCell* cell = nullptr;
    Vector4 nearest{};
    const bool found = CNavWorld::FindNearestPoint(CNavWorld::Get(), nullptr, &at, nullptr, nullptr, nullptr, nullptr,
                                                   &cell, nullptr, nullptr, &nearest);
    // No wall to fire round: the order cannot be carried out.
    if (!found || cell == nullptr) {
      LOG_DEBUG("ai", "soldier fire: no wall near (%.2f, %.2f, %.2f) to fire round", request.stand_point.x,
                request.stand_point.y, request.stand_point.z);
      Finish(kFinishInterrupted);
      return false;
    }
    // The cell found is stored in the request because the lean, the poses and the spot search all
    // work from corner_cell.
    request.corner_cell = cell;
    const float to_a = std::hypot(request.stand_point.x - cell->A().x, request.stand_point.z - cell->A().z);
    const float to_b = std::hypot(request.stand_point.x - cell->B().x, request.stand_point.z - cell->B().z);
    // The end nearer in plan wins and a tie goes to B. With A at (0, 0, 0), B at (4, 0, 0) and the
    // stand point at (1, 0, 0), the distances are 1 and 3, so A is the corner.
    corner = to_a < to_b ? cell->A() : cell->B();
  } else {
    const CNavCell* cell = request.corner_cell;
    const float to_a = std::hypot(request.stand_point.x - cell->A().x, request.stand_point.z - cell->A().z);
    const float to_b = std::hypot(request.stand_point.x - cell->B().x, request.stand_point.z - cell->B().z);
    corner = to_a < to_b ? cell->A() : cell->B();
  }
  const CNavCell* cell = request.corner_cell;
  const bool given = request.HasOption(Request::kHasCoverPoint);
  // A cover point that came with the order takes precedence over the nearer end worked out above.
  if (!given) request.corner_point = corner;
  Vector3 along = SegmentDirection(cell);
  along.y = 0.0f;
  // A given point must match B closely, height included, while a corner taken from the cell is
  // compared in plan with a wider tolerance. Anything that does not match B is handled as the A
  // end.
  const bool at_end = given ? Near(request.corner_point, cell->B(), 0.01f, true)
                            : Near(request.corner_point, cell->B(), 0.1f, false);
  // Leads from the corner back along the wall. UpdateLean subtracts it to get past the end, and
  // FindCornerSpot adds it to stay beside the wall.
  edge_direction = at_end ? Negate(along) : along;
  const Vector3 side = SegmentSideDirection(cell);
  if (request.HasOption(Request::kStanding)) {
    soldier->state_word |= CAISoldier::kStateStandsAtCorner;
    const Vector3 facing = Negate(side);
    soldier->SetFacingOverride(true, nullptr, &facing);
  }
  // The lane is a diagonal through the stand point, 2 units each way. With edge_direction (1, 0,
  // 0), side (0, 0, 1) and the stand point at the origin, it runs from about (-1.41, 0, 1.41) to
  // (1.41, 0, -1.41). It must exist before Reposition, whose edge search intersects it.
  const Vector3 lane = UnitDivided(vec3::Sub(edge_direction, side));
  probe[0] = vec3::Sub(request.stand_point, vec3::Scale(lane, 2.0f));
  probe[1] = vec3::Add(request.stand_point, vec3::Scale(lane, 2.0f));
  // A player's order keeps the stand point it was given; other orders may have it moved here.
  if (!request.HasOption(Request::kPlayerOrder)) Reposition();
  if (!request.HasOption(Request::kStanding)) {
    // Must follow Reposition, which fills probe[3]. For unit vectors the value is 0 when probe[3]
    // points straight into the wall, 2 when it runs along the wall and 4 when it points away.
    soldier->action_floats[0] = (1.0f - vec3::Dot(Negate(side), probe[3])) * 2.0f;
  }
  return true;
}

int32_t CAISoldierFireAction::ChooseFirePose(const Vector3& aim_point) const {
  const CAISoldier* soldier = Soldier();
  if (soldier == nullptr) return 1;
  const Request& request = request_;
  const bool standing = soldier->IsCharacterStanding();
  // Without ammunition the pose follows the leader's record first: suppressed or about to be gives
  // 22, otherwise the soldier keeps his present height, 0 standing or 2 lower.
  auto out_of_ammunition_pose = [&]() {
    const CAILeaderRecord& record = soldier->GetLeaderRecord();
    if (record.state == kCommandSuppressed || (record.flags & kRecordSuppressionPending) != 0) return 22;
    return standing ? 0 : 2;
  };
  switch (request.kind) {
    case Request::kPlain:
      if (AIFireOutOfAmmunition(soldier)) return out_of_ammunition_pose();
      return request.HasOption(Request::kStanding) || standing ? 1 : 3;
    case Request::kCorner: {
      // The shot is tested from a fixed 1.4 above the soldier's position, not from his present
      // eye, so the answer does not change with the pose he is in.
      Vector3 check = vec3::Add(soldier->GetPosition(), Vector3{0.0f, 1.4f, 0.0f});
      if (request.corner_cell != nullptr) {
        const Vector3 along = SegmentDirection(request.corner_cell);
        // Shifts the test point 0.2 along the wall, the sign chosen by kEdgeSide, to the side he
        // fires from.
        check = vec3::Add(check, vec3::Scale(along, request.HasOption(Request::kEdgeSide) ? 0.2f : -0.2f));
      }
      const bool stand = request.HasOption(Request::kStanding);
      // A clear shot needs no lean, so the ordinary poses 1 and 3 do. When blocked, kEdgeSide
      // picks the side; kneeling without it stays at 3 either way.
      if (soldier->IsShotClear(aim_point, &check, false)) return stand ? 1 : 3;
      if (request.HasOption(Request::kEdgeSide)) return stand ? 6 : 4;
      return stand ? 7 : 3;
    }
    case Request::kExposed:
      if (AIFireOutOfAmmunition(soldier)) return out_of_ammunition_pose();
      return 1;
    default:
      return 1;
  }
}

// Both parameters matter for the corner kind alone: force_recover demands pose 22, and flag makes
// a merely pending suppression be ignored, though not one already in force.
int32_t CAISoldierFireAction::ChooseCoverPose(bool force_recover, bool flag) const {
  const CAISoldier* soldier = Soldier();
  const Request& request = request_;
  if (soldier == nullptr) return 3;
  const CAILeaderRecord& record = soldier->GetLeaderRecord();
  switch (request.kind) {
    case Request::kCorner: {
      if (force_recover || record.state == kCommandSuppressed ||
          (!flag && (record.flags & kRecordSuppressionPending) != 0))
        return 22;
      const bool stand = request.HasOption(Request::kStanding);
      if (request.HasOption(Request::kEdgeSide)) return stand ? 12 : 9;
      return stand ? 13 : 10;
    }
    case Request::kExposed: {
      // This comes before the suppression test, so without a cell the pose is 8 even for a
      // suppressed soldier.
      if (request.corner_cell == nullptr) return 8;
      const bool high = request.corner_cell->IsHighCover();
      // Suppression outranks the wall's height: behind high cover the pose is then 22 and not 11.
      if (record.state == kCommandSuppressed) return 22;
      if (high) return 11;
      return AILeaderRecordFlag1(record) ? 8 : 2;
    }
    default:
      return 3;
  }
}

void CAISoldierFireAction::DuckAtCorner() {
  CAISoldier* soldier = Soldier();
  if (soldier == nullptr) return;
  // The kneeling variants use no point: the soldier ducks where it leans.
  soldier->RefreshMoveState(22, true);
}

bool CAISoldierFireAction::FindCornerSpot(Vector3& out) const {
  const Request& request = request_;
  const CAISoldier* soldier = Soldier();
  if (request.corner_cell == nullptr || soldier == nullptr) return false;
  const CAITuning& tuning = CAITuning::Get();
  const float snap = tuning.Float(kAITuningFormationEdgeSelectionSnapDistance);
  const float spacing = tuning.Float(kAITuningFormationLineFormationSpacing);
  const float x = request.HasOption(Request::kEdgeSide) ? -kCornerSpotOffset[0] : kCornerSpotOffset[0];
  const Vector3 offset = TurnOffset(x, kCornerSpotOffset[1], Negate(edge_direction));
  const Vector3 side = SegmentSideDirection(request.corner_cell);
  out = vec3::Add(request.corner_point, vec3::Scale(side, snap));
  if (request.HasOption(Request::kStanding)) {
    // The length of the offset is what counts here, 1 for a unit slot offset whatever its sign. A
    // standing soldier thus goes one line spacing back along the wall, while a kneeling one stays
    // level with the corner.
    const float length = std::sqrt(vec3::Dot(offset, offset));
    out = vec3::Add(out, vec3::Scale(edge_direction, length * spacing));
  }
  // Along the wall's normal, past soldiers that already stand there.
  const Vector3 d = vec3::Sub(request.corner_cell->B(), request.corner_cell->A());
  const float flat = std::hypot(d.x, d.z);
  // Edges too short to give a normal are skipped: the spot stays.
  if (!(flat >= 1e-4f)) return true;
  // A step of 0.1 at right angles to the wall, its sense set by the order of the ends: A at (0, 0,
  // 0) and B at (4, 0, 0) give (0, 0, 0.1).
  const Vector3 step{-d.z / flat * 0.1f, 0.0f, d.x / flat * 0.1f};
  CAITeam* team = soldier->GetTeam();
  // The search is bounded at 32 steps, 3.2 units in all; the spot reached then is used without
  // another test.
  for (int tries = 0; tries < 32 && CAIIsPositionOccupied(out, team); ++tries) out = vec3::Add(out, step);
  return true;
}

bool CAISoldierFireAction::FindEdgeFirePoint(Vector3& out_point, Vector3& out_direction) {
  CAISoldier* soldier = Soldier();
  if (soldier == nullptr) return false;
  Request& request = request_;
  const Vector3 aim = UnitDivided(vec3::Sub(request.aim_point, request.stand_point));
  // The target is judged from the stand point and not from where the soldier is now, since that is
  // where the shot will be fired.
  CAIThreatEntry* entry =
      soldier->threat_list.FindBestTarget(soldier->sight.fov_cosine, &aim, &request.stand_point, true, false);
  if (entry == nullptr) return false;
  const Vector3 t{entry->last_known.x, 0.0f, entry->last_known.z};
  probe[2] = UnitDivided(vec3::Sub(request.corner_point, t));
  // Written before the later tests can fail, so a caller may get a new direction along with a
  // false result.
  out_direction = FlatUnitDivided(vec3::Sub(t, request.stand_point));
  out_point = request.stand_point;
  // A kneeling soldier keeps his stand point and takes just the new direction; the crossing below
  // is for standing ones.
  if (!request.HasOption(Request::kStanding)) return true;
  // The ray from the target along probe 2 must cross the lane probe 0 to 1.
  const Vector3 a = probe[0];
  const Vector3 b = probe[1];
  const float ex = b.x - a.x;
  const float ez = b.z - a.z;
  // Solves t + k * probe[2] = a + u * (b - a) in plan. With t (0, 0), probe[2] (0, 1), a (-1, 5)
  // and b (1, 5), denom is -2, k is 5 and u is 0.5, so they cross at (0, 5).
  const float denom = probe[2].x * ez - probe[2].z * ex;
  // Ray and lane are almost parallel, and dividing would throw the crossing far away.
  if (std::fabs(denom) < 0.001f) return false;
  const float k = ((a.x - t.x) * ez - (a.z - t.z) * ex) / denom;
  const float u = ((a.x - t.x) * probe[2].z - (a.z - t.z) * probe[2].x) / denom;
  // A negative k lies behind the target, and u outside 0 to 1 lies beyond the ends of the lane.
  if (k < 0.0f || u < 0.0f || u > 1.0f) return false;
  Vector3 candidate{t.x + k * probe[2].x, soldier->GetPosition().y, t.z + k * probe[2].z};
  const Vector3 side = SegmentSideDirection(request.corner_cell);
  const Vector3 anchor = vec3::Add(vec3::Add(request.corner_point, vec3::Scale(side, 0.5f)), vec3::Scale(edge_direction, 1.2f));
  const float spacing = CAITuning::Get().Float(kAITuningFormationLineFormationSpacing);
  // The nearest free spot along the line from the crossing towards the
  // anchor; none free: no spot.
  const Vector3 towards = FlatUnitDivided(vec3::Sub(anchor, candidate));
  bool free = false;
  // The first try is the crossing itself, the last lies seven spacings along the line.
  for (int step = 0; step < 8 && !free; ++step) {
    const Vector3 spot = vec3::Add(candidate, vec3::Scale(towards, spacing * static_cast<float>(step)));
    if (AIIsPositionFree(anchor, soldier, spot, false, GetPartner(), nullptr, 0.45f, true, false, false, 0.45f,
                         false)) {
      candidate = spot;
      free = true;
    }
  }
  if (!free) return false;
  out_point = candidate;
  // Moving the stand point makes the in-position test and the next target search work from the new
  // spot.
  request.stand_point = candidate;
  return true;
}

void CAISoldierFireAction::Reposition() {
  CAISoldier* soldier = Soldier();
  if (soldier == nullptr) return;
  Request& request = request_;
  Vector3 spot;
  Vector3 direction = FlatUnitDivided(vec3::Sub(request.aim_point, request.stand_point));
  bool found = false;
  if (request.HasOption(Request::kStanding) && request.HasOption(Request::kAllowEdgeShift)) {
    // On failure the direction may already have been turned to the target's last known place; the
    // corner spot below then uses that direction.
    found = FindEdgeFirePoint(spot, direction);
  }
  if (!found) found = FindCornerSpot(spot);
  if (!found) {
    // Nowhere to go: the soldier fires from where he stands.
    probe[3] = soldier->GetFacing();
    state_flags |= kNoPositioningCopy;
    return;
  }
  // A move this short is not worth queuing. probe[3] is still filled, because StartAtCorner reads
  // it next.
  if (AIIsWithinReach(soldier->GetPosition(), spot, 0.1f)) {
    // Already at the spot: placed.
    probe[3] = soldier->GetFacing();
    state_flags |= kNoPositioningCopy;
    return;
  }
  // CheckInPosition measures against the stand point, so it has to name the place the move leads
  // to.
  request.stand_point = spot;
  probe[3] = direction;
  state_flags |= kNoPositioningCopy;
  points.Clear();
  points.PushBack(AIPoint{spot.x, spot.y, spot.z});
  // The move waits for the linked team action (a team fire holds it while a
  // friend stands in the soldier's line of fire).
  CAISoldierMoveActionRequest move(soldier, direction, points, 0, request.HasOption(Request::kStanding) ? 1 : 3,
                                   &request.team_action, 0);
  handles[1] = CAISoldierMoveAction::Queue(move);
  soldier->AddAction(handles[1], 99, nullptr, false);
}

void CAISoldierFireAction::UpdateCallouts() {
  // Emptied before any early return, so friends from the last call do not linger when the soldier
  // holds fire.
  callouts.Clear();
  const Request& request = request_;
  CAISoldier* soldier = Soldier();
  if (soldier == nullptr || request.HasOption(Request::kHoldFire)) return;
  const CSideRelations& rules = CSideRelations::Get();
  // A side of 32 or more is turned away before it is used to look up the rules set.
  if (soldier->side >= 32 || rules.GetRulesSet(soldier->side) != 0) return;
  CAITeam* own_team = soldier->GetTeam();
  CAITeam* own_fire_team = own_team != nullptr ? own_team->GetFireTeam() : nullptr;
  const Vector3 eye = soldier->GetEyePosition();
  // Height is left out of this test, so a view straight up or down, like an unset one, falls back
  // to the facing.
  const Vector3 gaze = soldier->view_direction.x != 0.0f || soldier->view_direction.z != 0.0f
                           ? UnitDivided(soldier->view_direction)
                           : soldier->GetFacing();
  const float cone = soldier->sight.cone_cosine;
  const float range = rules.rules.firing_friendlyrange;
  CList<uint32_t> teams;
  CAIManager::Get().CollectTeamHandles(teams);
  int visited = 0;
  for (uint32_t handle : teams) {
    // Counted before the handle is resolved, so stale handles and teams without a leader use up
    // the limit of 64 as well.
    if (visited++ >= 64) break;
    CAITeam* team = CActorHandle::Resolve(handle);
    if (team == nullptr || team->GetLeaderSoldier() == nullptr) continue;
    team->ForEachMemberSoldier([&](CAIActor* actor) {
      auto* member = static_cast<CAISoldier*>(actor);
      if (member == soldier || member->IsPlayingActionKind4to7()) return;
      if (member->IsHostileTo(soldier) || member->IsCuriousFor(soldier)) return;
      const Vector3 to = UnitDivided(vec3::Sub(member->GetBodyPosition(), eye));
      if (vec3::Dot(to, gaze) < cone) return;
      const Vector3 apart = vec3::Sub(member->GetEyePosition(), eye);
      if (!(std::sqrt(vec3::Dot(apart, apart)) < range)) return;
      // The line-of-fire query is left until last, so it runs just for friends already inside the
      // cone and range.
      if (!soldier->HasLineOfFire(member->GetEyePosition())) return;
      CAITeam* member_team = member->GetTeam();
      CAITeam* member_fire_team = member_team != nullptr ? member_team->GetFireTeam() : nullptr;
      // A soldier of the own fire team counts only while the team's halves
      // act apart (split, with 0x400): a formation move or a fire at an
      // explicit point leaves 0x400 on a whole team too.
      if (member_fire_team != own_fire_team || (own_fire_team != nullptr && own_fire_team->GetFlag10())) {
        callouts.PushBack(member->GetUnit());
        VOEventPayload payload;
        payload.event = kVOFriendInLine;
        payload.subject = member->GetUnit() != nullptr ? CSerializable::GetId(member->GetUnit()) : 0u;
        PostVOMessage(CVOManager::Get().GetListenerId(), CAIManager::Get().GetListenerId(), payload);
        LOG_DEBUG("ai", "soldier fire: unit %u calls out unit %u in its line", PositioningUnitId(owner_unit), payload.subject);
      }
    });
  }
}
