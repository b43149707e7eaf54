/*
 * Turns one fire order for a team into actions for its members and follows them until the order
 * ends. Start works out a fire point per slot, gives members a corner, exposed or plain fire or a
 * self-preservation action, and then may queue a line-of-sight action for the team. The request's
 * records double as working state: ComputeFirePoints edits their flags and facings, and the member
 * loop decides by them, so it has to run first. Once a corner fire is given, AcceptsMember refuses
 * members until Update has worked out the fire lanes and the move sequence.
 */
#include "ai/actions/team_fire_action.h"

#include "ai/actions/action_geometry.h"
#include "ai/actions/ray_probe.h"
#include "ai/actions/soldier_actions.h"
#include "ai/actions/team_actions.h"
#include "ai/actor_handle.h"
#include "ai/ai_soldier.h"
#include "ai/ai_stream.h"
#include "ai/ai_team.h"
#include "ai/ai_tuning.h"
#include "ai/nav/nav_cell.h"
#include "ai/nav/nav_world.h"
#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "core/serial/object_ref.h"
#include "rules/cover_evaluation.h"
#include "rules/side_relations.h"
#include "world/game_object.h"
#include "world/weapon.h"

namespace {

// Start value for the nearest search, larger than any distance on a map, so the first candidate
// replaces it.
constexpr float kFar = 1e36f;
// A fire point nearer than this to the reference is pulled out.
constexpr float kNearFirePoint = 10.0f;
// A pulled-out fire point keeps its height below this.
constexpr float kLowFirePoint = 2.0f;
// Fire team flag: the order names an explicit point.
constexpr uint32_t kTeamExplicitPoint = 0x400;
// Soldier state word bit that keeps a member out of team orders.
constexpr uint32_t kStateNoTeamOrders = 0x20000000;
// Corner-fire soldier request options.
constexpr uint32_t kCornerOptions = 0x1000 | 0x8000000 | 0x20000000;
constexpr uint32_t kCornerGunnerOption = 0x400000;
constexpr uint32_t kCornerTargetOption = 0x4000000;
constexpr uint32_t kSecondClear = 0x10;
constexpr uint32_t kSecondOptions = 0x800 | 0x200000 | 0x20000000;
// A corner edge must lie this near the fire line of this length.
constexpr float kFireCornerReach = 5.0f;
constexpr float kFireLine = 10.0f;
// With slot 3's fire point closer than this to the member, a corner fire aims at the peek point
// instead.
constexpr float kNearSlot3 = 2.0f;
// Multiplies the line formation spacing to place the slot 2 member along the edge from the corner.
constexpr float kStandAlong = 1.5f;
// Self-preservation request options.
constexpr int kMaxLOSUnits = CAITeamGetLOSActionRequest::kMaxUnits;

// Gives null for a null unit, a unit without an AI actor and an actor that is no soldier, so
// callers need a single test.
CAISoldier* FireSoldierOf(CGameObject* unit) {
  if (unit == nullptr || unit->GetAIActor() == nullptr) return nullptr;
  CAIActor* actor = unit->GetAIActor()->AsSoldier();
  return actor != nullptr ? static_cast<CAISoldier*>(actor) : nullptr;
}


// The exposure of a point against the member's primary threat.
int32_t FirePointExposure(const CAISoldier* member, const Vector3& point) {
  auto* soldier = const_cast<CAISoldier*>(member);
  CAIThreatEntry* threat = soldier->threat_list.GetPrimaryTarget();
  if (threat == nullptr) return kCoverNone;
  const CAIActor* target = threat->TargetActor();
  // A threat with an actor is judged from where its eye is now; without one, the position stored
  // in the entry has to do.
  const Vector3 eye = target != nullptr ? target->GetEyePosition() : threat->position;
  const Vector4 at{point.x, point.y, point.z, 1.0f};
  const Vector4 from{eye.x, eye.y, eye.z, 1.0f};
  return EvaluatePointExposure(&at, CSideRelations::Get(), &from, member, nullptr, false, false);
}

struct LOSList {
  CGameObject* units[kMaxLOSUnits] = {};
  int count = 0;
  void Add(CGameObject* unit) {
    // Units beyond kMaxLOSUnits are dropped, so count always fits the array that goes to the
    // line-of-sight request.
    if (count < kMaxLOSUnits) units[count++] = unit;
  }
};

}  // namespace

bool CAITeamFireAction::Setup() {
  nearest_unit = nullptr;
  cell = nullptr;
  saved_float = 0.0f;
  state = kInitialised;
  for (Vector3& point : fire_points) point = Vector3{0.0f, 0.0f, 0.0f};
  // The flag raised here is lowered in OnFinish; the two calls must stay paired.
  if (CAITeam* team = GetOwnerAITeam()) team->SetBuddyFlag16(true);
  return true;
}

// Works through the slots in four passes, each relying on the one before: aim the machine gunners,
// probe along each facing, find the soldier with the shortest fire line, then pull out points that
// lie too near the reference.
void CAITeamFireAction::ComputeFirePoints(CAITeam* team) {
  CAITeamFireActionRequest& request = GetRequest();
  for (int slot = 0; slot < kSlots; ++slot) {
    CAIPositionRecord& record = request.records[slot];
    CAISoldier* soldier = team->FindMemberBySlot(slot, true);
    if (request.target_object != nullptr && soldier != nullptr && soldier->HasMachineGun()) {
      // A gunner without a fire slot gets one made from where he stands. If the order gave him a
      // slot, its position stays and only the facing is turned to the target.
      if ((record.flags & kFireSlotData) == 0) {
        record.flags |= kFireSlotData;
        record.position = soldier->GetPosition();
        record.object = soldier->GetUnit();
        record.last = soldier->action_floats[0];
      }
      const CAIActor* target = request.target_object->GetAIActor();
      const Vector3 aim = target != nullptr ? target->GetAimPoint() : request.target_object->GetPosition();
      const Vector3 from = soldier->GetPosition();
      record.facing = AIUnit(Vector3{aim.x - from.x, aim.y - from.y, aim.z - from.z});
    }
  }
  for (int slot = 0; slot < kSlots; ++slot) {
    CAIPositionRecord& record = request.records[slot];
    if ((record.flags & kFireSlotData) == 0) continue;
    bool clear = true;
    CastRayAlongDirection(record.position, record.facing, kProbeLength, fire_points[slot], &clear, true, false);
    // Start tests kFireSlotFires only after the corner branch, so a slot 2 or 3 member whose probe
    // was not clear can still get a corner fire.
    if (!clear) record.flags &= ~kFireSlotFires;
  }
  float best = kFar;
  nearest_unit = nullptr;
  for (int slot = 0; slot < kSlots; ++slot) {
    const CAIPositionRecord& record = request.records[slot];
    if ((record.flags & kFireSlotData) == 0 || record.object == nullptr) continue;
    const CAISoldier* soldier = FireSoldierOf(record.object);
    if (soldier == nullptr) continue;
    // Measures each soldier against his own slot's fire point. With distances 40, 12 and 25 the
    // second soldier's unit is kept; on a tie the lower slot wins.
    const float d = AIDistance(soldier->GetPosition(), fire_points[slot]);
    if (d < best) {
      best = d;
      nearest_unit = record.object;
    }
  }
  const bool explicit_point = (request.options & kTeamFireExplicitPoint) != 0;
  const CAISoldier* nearest = FireSoldierOf(nearest_unit);
  // With neither an explicit point nor a nearest soldier there is no reference, and the fire
  // points stay as probed.
  if (!explicit_point && nearest == nullptr) return;
  Vector3 reference = request.first_point;
  if (!explicit_point) {
    reference = nearest->GetPosition();
    // The reference is the soldier's position raised to eye height, so it compares fairly with
    // points probed along a fire line.
    reference.y = nearest->GetEyePoint(false).y;
  }
  const float reach = request.CornerDistance();
  for (int slot = 0; slot < kSlots; ++slot) {
    const CAIPositionRecord& record = request.records[slot];
    if ((record.flags & kFireSlotData) == 0) continue;
    Vector3& point = fire_points[slot];
    if (AIDistance(point, reference) >= kNearFirePoint) continue;
    const float former = point.y;
    // With the reference and the record at (0, 1.6, 0), facing (1, 0, 0) and a reach of 30, a
    // probed point (4, 1.2, 0) is about 4 away and moves to (30, 1.6, 0). Its old height 1.2 is
    // under kLowFirePoint, so the result is (30, 1.2, 0).
    point = Vector3{record.position.x + record.facing.x * reach, record.position.y + record.facing.y * reach,
                    record.position.z + record.facing.z * reach};
    if (former < kLowFirePoint) point.y = former;
  }
}

// Picks a standing point, asks for a corner edge there and rejects it unless it lies near the fire
// line, faces the right way and has a usable peek point. `out` is written only after all tests
// pass, so a false result leaves it untouched.
bool CAITeamFireAction::FindCornerFirePosition(CAISoldier* member, const CAIPositionRecord& slot,
                                               bool explicit_point, AICornerFire& out) {
  const Vector3& p = slot.position;
  const Vector3& dir = slot.facing;
  Vector3 stand;
  CAISoldier* soldier = FireSoldierOf(slot.object);
  if (soldier != nullptr && !explicit_point) {
    stand = soldier->GetBodyPosition();
    // The slot 3 soldier looks for his corner from the leader's position, not from his own.
    if (soldier->GetTeamSlot() == 3) {
      CAITeam* team = soldier->GetTeam();
      const CAISoldier* leader = team != nullptr ? team->GetLeaderSoldier() : nullptr;
      // Without a leader to stand by there is no corner to look for.
      if (leader == nullptr) return false;
      stand = leader->GetBodyPosition();
    }
  } else if (!AIGroundBelow(p, stand)) {
    return false;
  }
  AICornerEdge edge;
  if (!AIFindCornerEdge(stand, dir, edge)) return false;
  const Vector3 line_end{p.x + kFireLine * dir.x, p.y + kFireLine * dir.y, p.z + kFireLine * dir.z};
  // From (0, 0, 0) along (1, 0, 0) the line ends at (10, 0, 0). A corner at (6, 0, 4) is 4 away
  // and passes; one at (13, 0, 5) is about 5.8 from the line's end and fails.
  if (AIDistanceToSegment(edge.point, p, line_end) > kFireCornerReach) return false;
  const Vector3 side = SegmentSideDirection(edge.cell);
  Vector3 along = SegmentDirection(edge.cell);
  // Reversed for a corner at the edge's end, so the direction has the same sense relative to the
  // corner at either end.
  if (edge.at_end) along = Vector3{-along.x, -along.y, -along.z};
  const Vector3 f = AIUnit(Vector3{dir.x, 0.0f, dir.z});
  const float xx = f.x * side.x;
  const float zz = f.z * side.z;
  const float dot = xx + zz;
  // The fire direction, flattened to the ground plane, must run sufficiently against the edge's
  // side: facing (0, 0, 1) with side (0, 0, -1) gives -1. Written as a negated comparison, the
  // test also turns down a NaN.
  if (!(dot < CAITuning::Get().Float(kAITuningCornerFireThreshDot))) return false;
  Vector3 peek;
  if (!AIProbeSegmentEndPoint(edge.at_end, edge.cell, peek, kProbeLength)) return false;
  out.edge = edge;
  out.side = side;
  out.along = along;
  out.peek = peek;
  // Taken from the member himself, not from the record's soldier, because under an explicit point
  // slot 2 works with a copy of slot 3's record.
  out.slot2 = member->GetTeamSlot() == 2;
  return true;
}

void CAITeamFireAction::QueueMemberAction(CAISoldier* member, CAIActionHandle handle, bool parented) {
  // A none handle means nothing was queued, so there is nothing to add.
  if (handle.IsNone()) return;
  member->AddAction(handle, kChannelKindCode, parented ? this : nullptr, false);
  LOG_DEBUG("ai", "team fire: unit %u gets %s", CSerializable::GetId(member->GetUnit()),
            CAIActionManager::Get().Find(handle) != nullptr
                ? CAIActionManager::Get().Find(handle)->GetClassName()
                : "nothing");
}

// Queues the corner fire for one member and stores his standing place relative to the corner in
// formations[1]. Update later passes that formation with corner_point to the lanes and the
// sequencer, so both must be set before it gets there.
void CAITeamFireAction::PlaceCornerFire(CAITeam* team, CAISoldier* member, int slot, bool gunner,
                                        const AICornerFire& corner, const CAIFormation& fresh_in) {
  CAITeamFireActionRequest& request = GetRequest();
  const bool explicit_point = (request.options & kTeamFireExplicitPoint) != 0;
  CAIPositionRecord& record = request.records[slot];
  const Vector3& a = corner.edge.point;
  const CAITuning& tuning = CAITuning::Get();
  Vector3 w{record.position.x, a.y, record.position.z};
  if (explicit_point && corner.slot2) {
    const float spacing = kStandAlong * tuning.Float(kAITuningFormationLineFormationSpacing);
    const float snap = tuning.Float(kAITuningFormationEdgeSelectionSnapDistance);
    // With the corner at (10, 0, 5), along (1, 0, 0), side (0, 0, -1), a spacing setting of 2 and
    // a snap distance of 0.5, the spacing is 1.5 * 2 = 3 and the member stands at (13, 0, 4.5).
    w = Vector3{a.x + corner.along.x * spacing + corner.side.x * snap,
                a.y + corner.along.y * spacing + corner.side.y * snap,
                a.z + corner.along.z * spacing + corner.side.z * snap};
  }
  Vector3 aim = corner.peek;
  if (!explicit_point) {
    // Without an explicit point, slot 2 and slot 3 both aim at slot 3's fire point, so the pair
    // covers the same spot.
    aim = fire_points[3];
    if (AIDistance(member->GetBodyPosition(), fire_points[3]) < kNearSlot3) aim = corner.peek;
  }
  state |= kCornerGiven;
  // Worked on as a copy, so laying a formation for one corner member does not change what the next
  // one starts from.
  CAIFormation fresh = fresh_in;
  bool laid = false;
  const CAISoldier* leader = team->GetLeaderSoldier();
  // The formation is laid around the leader, or around the ordered point; with no leader, or one
  // aboard a vehicle, it is skipped and `laid` stays false.
  if (leader != nullptr && !leader->IsAboardVehicle()) {
    const Vector3 around = explicit_point ? request.first_point : leader->GetBodyPosition();
    AILayFormation(team, around, record.facing, kFormationLine, fresh);
    laid = true;
  }
  const Vector3 stand = explicit_point ? w : member->GetBodyPosition();
  formations[1].offsets[slot] = Vector3{stand.x - a.x, stand.y - a.y, stand.z - a.z};
  corner_point = a;

  CAISoldierFireActionRequest fire(member);
  fire.kind = CAISoldierFireActionRequest::kCorner;
  fire.aim_point = aim;
  fire.stand_point = stand;
  fire.corner_cell = corner.edge.cell;
  fire.corner_point = a;
  fire.corner_side_given = true;
  // True when the corner is the edge's start, false when it is the end.
  fire.corner_side = !corner.edge.at_end;
  fire.slot2 = corner.slot2;
  fire.explicit_point = explicit_point;
  fire.option = (request.options & kTeamFireModeTwo) != 0 || gunner;
  fire.parameter = record.last;
  fire.fire_mode = request.value_e;
  fire.options |= kCornerOptions;
  if (gunner) {
    fire.options |= kCornerGunnerOption;
    fire.target_object = request.target_object;
  }
  if ((request.goal.flags & kTargetUnderFire) != 0) fire.options |= kCornerTargetOption;
  // Without a formation laid the member keeps its own standing point.
  fire.formation_given = laid;
  if (laid) {
    const Vector3& offset = fresh.offsets[slot];
    // Formation offsets are relative to the anchor, while the fire request wants a world position.
    fire.formation_position = Vector3{fresh.anchor.x + offset.x, fresh.anchor.y + offset.y, fresh.anchor.z + offset.z};
    fire.formation_facing = fresh.facings[slot];
  } else {
    fire.formation_position = w;
    fire.formation_facing = record.facing;
  }
  fire.movement_state = member->movement_state;
  // GetMemberAction follows this handle back from the soldier's fire to the team action.
  fire.team_action = CAIActionManager::Get().HandleOf(this);
  fire.target = request.goal;
  fire.target.handle_slot = nullptr;
  const CAIActionHandle handle = CAISoldierFireAction::Queue(fire);
  QueueMemberAction(member, handle, (request.options & kTeamFireNoParent) == 0);
  record.flags |= kFireSlotCorner;

  // A target under fire with an explicit point also gets a plain fire from the place beside the
  // corner. This second action is parented even when the order asks for unparented members.
  if ((request.goal.flags & kTargetUnderFire) != 0 && explicit_point) {
    CAISoldierFireActionRequest second(member);
    second.kind = CAISoldierFireActionRequest::kPlain;
    second.aim_point = aim;
    second.stand_point = w;
    second.parameter = record.last;
    second.target = request.goal;
    second.target.handle_slot = nullptr;
    // The bit is cleared from the options the request was constructed with, before the extra ones
    // are added.
    second.options &= ~kSecondClear;
    second.options |= kSecondOptions;
    QueueMemberAction(member, CAISoldierFireAction::Queue(second), true);
  }
}

bool CAITeamFireAction::Start() {
  CAIAction::Start();
  CAITeam* team = GetOwnerAITeam();
  CAISoldier* leader = team != nullptr ? team->GetLeaderSoldier() : nullptr;
  // The formations below are laid around the leader's position, so a team without one ends the
  // order at once.
  if (leader == nullptr) {
    Finish(kFinishNormal);
    return true;
  }
  CAITeamFireActionRequest& request = GetRequest();
  const uint32_t options = request.options;
  const bool explicit_point = (options & kTeamFireExplicitPoint) != 0;
  const bool parented = (options & kTeamFireNoParent) == 0;
  ComputeFirePoints(team);
  if (explicit_point) team->GetFireTeam()->team_flags |= kTeamExplicitPoint;
  CAIFormation fresh;
  if (explicit_point) {
    // Done after ComputeFirePoints, so slot 2 receives slot 3's final flags along with the
    // matching fire point.
    request.records[2] = request.records[3];
    fire_points[2] = fire_points[3];
  }
  // Must come before the member loop, since PlaceCornerFire overwrites single offsets in this
  // formation.
  AILayFormation(team, leader->GetBodyPosition(), Vector3{0.0f, 0.0f, 1.0f}, kFormationCornerPair, formations[1]);
  LOSList los_list;

  team->ForEachMemberSoldier([&](CAIActor* actor) {
    auto* member = static_cast<CAISoldier*>(actor);
    const int slot = member->GetTeamSlot();
    // Only slots 0 to 4 have fire slots.
    if (slot < 0 || slot >= kSlots) return;
    CAIPositionRecord& record = request.records[slot];
    const CWeapon* weapon = member->GetCurrentWeapon();
    // A member with a mounted weapon is listed straight away and skips the order and fire-slot
    // checks that can drop the others.
    if (weapon != nullptr && weapon->IsMounted()) {
      los_list.Add(member->GetUnit());
    } else {
      if (!member->CanTakeOrder() || (member->state_word & kStateNoTeamOrders) != 0) return;
      if ((record.flags & kFireSlotData) == 0) {
        if ((options & kTeamFireSelfPreservation) != 0) {
          const Vector3 keep_at = explicit_point ? request.first_point : member->GetBodyPosition();
          CAISoldierSelfPreservationActionRequest keep(member, explicit_point ? 0u : 1u, 0, 0, 0, &keep_at);
          keep.flags |= CAISoldierSelfPreservationActionRequest::kKeepPlace;
          if (explicit_point) keep.flags |= CAISoldierSelfPreservationActionRequest::kVoiceWhenFiring;
          QueueMemberAction(member, CAISoldierSelfPreservationAction::Queue(keep), parented);
        } else if ((options & kTeamFireLeaveIdle) == 0) {
          los_list.Add(member->GetUnit());
        }
        return;
      }
    }
    const bool gunner = request.target_object != nullptr && member->HasMachineGun();
    // Stays set on the team for as long as the order runs; OnFinish clears it.
    if (gunner) team->gunner_target = request.target_object;
    const bool mans = member->IsOnMountedWeapon();
    // Corner fire is for slots 2 and 3 only. If no corner suits, control falls through to the
    // ordinary fire below instead of leaving the member without an action.
    if (!mans && (options & kTeamFireCorner) != 0 && (record.flags & kFireSlotData) != 0 &&
        (slot == 2 || slot == 3)) {
      AICornerFire corner;
      if (FindCornerFirePosition(member, record, explicit_point, corner)) {
        PlaceCornerFire(team, member, slot, gunner, corner, fresh);
        los_list.Add(member->GetUnit());
        return;
      }
    }
    if ((record.flags & kFireSlotFires) == 0) return;
    CAISoldierFireActionRequest fire(member);
    fire.aim_point = fire_points[slot];
    fire.stand_point = explicit_point ? request.first_point : member->GetBodyPosition();
    fire.parameter = record.last;
    const bool exposed = (options & kTeamFireExposedCheck) != 0 && !mans &&
                         FirePointExposure(member, fire_points[slot]) >= kCoverPartial;
    if (exposed) {
      fire.kind = CAISoldierFireActionRequest::kExposed;
      fire.fire_mode = request.value_e;
      // Only these bits of the team's option word are handed on; the plain branch passes a
      // different set.
      fire.options = options & (kTeamFireSecondKindOption | kTeamFireNoLOS);
      fire.option = (options & kTeamFireModeTwo) != 0 || gunner;
    } else {
      fire.kind = CAISoldierFireActionRequest::kPlain;
      fire.fire_mode = request.FireMode();
      fire.options = options & (kTeamFireExplicitPoint | kTeamFirePlainOption | kTeamFireNoLOS);
      // True when exactly one of the two holds: a gunner on foot, or a manned mounted weapon
      // without a gunner's target. Both or neither give false, unless kTeamFireModeTwo forces it.
      fire.option = (options & kTeamFireModeTwo) != 0 || gunner != mans;
    }
    if (gunner) fire.target_object = request.target_object;
    QueueMemberAction(member, CAISoldierFireAction::Queue(fire), parented);
  });

  if ((options & kTeamFireNoLOS) == 0) {
    // The members of the list get no line-of-sight action; the order's
    // bits 0x8, 0x40, 0x80, 0x1000, 0x4000 and 0x8000 become the plan,
    // member options, busy mark, keep-facing and orientation options.
    Vector3 points[kSlots];
    for (int slot = 0; slot < kSlots; ++slot) points[slot] = request.records[slot].position;
    CAITeamGetLOSActionRequest sight(team, request.goal, points, request.records, los_list.units, los_list.count,
                                     true, explicit_point ? &request.first_point : nullptr, true,
                                     (options & kTeamFireFormation) != 0 ? &request.formation : nullptr, true,
                                     explicit_point, (options & 0x40) != 0, (options & 0x80) != 0,
                                     (options & 0x1000) != 0, (options & 0x4000) != 0, (options & 0x8000) != 0);
    sight.goal.handle_slot = nullptr;
    los_child = CAITeamGetLOSAction::Queue(sight);
    if (!los_child.IsNone()) {
      team->AddAction(los_child, kChannelKindCode, this, false);
      state |= kLOSQueued;
    }
  }
  LOG_DEBUG("ai", "team fire: team %08X started with %d children", team->name_hash, children.Count());
  // Nothing was parented to this action, so it has nothing to wait for and ends in its first
  // start.
  if (children.IsEmpty()) Finish(kFinishNormal);
  return true;
}

bool CAITeamFireAction::Update(float dt) {
  if (!CAIAction::Update(dt)) return false;
  CAITeam* team = GetOwnerAITeam();
  if (team == nullptr) return true;
  const uint32_t options = GetRequest().options;
  CAIActionManager& table = CAIActionManager::Get();
  if ((options & kTeamFireStopWhenClear) != 0 && team->threat_list.Count() == 0) {
    // A fire team that is split into buddy teams is exempt and carries on with an empty threat
    // list.
    if (!((team->team_flags & kTeamSplit) != 0 && team->GetFireTeam() == team)) {
      Finish(kFinishNormal);
      team->ClearFlag10();
      return true;
    }
  }
  bool fire_running = false;
  for (const CAIActionHandle& handle : children) {
    CAIAction* child = table.Find(handle);
    if (child != nullptr && !child->IsFinished() && child->AsSoldierFire() != nullptr) fire_running = true;
  }
  if ((options & kTeamFireEndWhenDone) != 0) {
    bool done;
    // With a line-of-sight action queued, that action alone decides the end, and fires still
    // running do not delay it. Otherwise the order lasts until no live fire child is left.
    if ((state & kLOSQueued) != 0) {
      CAIAction* sight = table.Find(los_child);
      done = sight == nullptr || sight->IsFinished();
    } else {
      done = !fire_running;
    }
    if (done) {
      Finish(kFinishNormal);
      return true;
    }
  }
  // 4. The lanes are worked out once every live corner-fire child has set
  // off for its place or stands at it (its state bit 0x800). The members
  // that fire where they stand go nowhere, so they are not waited for.
  if ((state & kCornerGiven) != 0 && los.ready == 0) {
    bool placing = false;
    for (const CAIActionHandle& handle : children) {
      CAIAction* child = table.Find(handle);
      if (child == nullptr || child->IsFinished() || child->AsSoldierFire() == nullptr) continue;
      const auto* fire = static_cast<const CAISoldierFireAction*>(child);
      if (fire->GetRequest().kind == CAISoldierFireActionRequest::kCorner &&
          (fire->state_flags & CAISoldierFireAction::kNoPositioningCopy) == 0)
        placing = true;
    }
    if (placing) {
      // The lane clock runs during the wait, but the sequencer's does not, as its sequence is not
      // built yet.
      los.elapsed += dt;
      return true;
    }
    // Both take the same corner point and formation, so the lanes and the move order agree on
    // where each member stands.
    los.Recompute(team, corner_point, formations[1]);
    sequencer.Build(CActorHandle::FromActor(team), corner_point, formations[1], this, true, false);
  }
  los.elapsed += dt;
  sequencer.AdvanceTime(dt);
  return true;
}

void CAITeamFireAction::OnFinish(int) {
  CAITeam* team = GetOwnerAITeam();
  if (team == nullptr) return;
  team->SetBuddyFlag16(false);
  team->gunner_target = nullptr;
}

// Without corner fire there is nothing to coordinate and every unit is accepted. With it, members
// are held back until both the lanes and the sequence exist.
bool CAITeamFireAction::AcceptsMember(CGameObject* unit) {
  if ((state & kCornerGiven) == 0) return true;
  if (los.ready == 0 || sequencer.built == 0) return false;
  // The move order first; then no member fires through a friend.
  return sequencer.MayProceed(GetUnitAISoldier(unit)) && los.IsLaneClear(unit);
}

// Searches the live fire children for the actor's own and returns the team action named in its
// request, not the fire itself. The first match wins, and null means he has no live fire here.
CAIAction* CAITeamFireAction::GetMemberAction(CAIActor* actor) {
  CAIActionManager& table = CAIActionManager::Get();
  for (const CAIActionHandle& handle : children) {
    CAIAction* child = table.Find(handle);
    if (child == nullptr || child->IsFinished() || child->AsSoldierFire() == nullptr) continue;
    if (child->GetOwnerActor() != actor) continue;
    return table.Find(static_cast<CAISoldierFireAction*>(child)->GetRequest().team_action);
  }
  return nullptr;
}

bool CAITeamFireAction::SerializeOwn(CBitStream& stream, int pass) {
  if (pass == 5 && StreamBitsLeft(stream) < 64) return false;
  los_child.Serialize(stream, pass);
  if (!formations[0].Serialize(stream, pass) || !formations[1].Serialize(stream, pass)) return false;
  if (!los.Serialize(stream, pass)) return false;
  if (!sequencer.Serialize(stream, pass)) return false;
  // Object references have passes of their own: written in pass 2, read back in pass 3.
  if (pass == 2) WriteObjectRef(stream, nearest_unit);
  if (pass == 3) nearest_unit = ReadObjectRefAs<CGameObject>(stream);
  if (pass == 4) {
    for (const Vector3& point : fire_points) WritePoint(stream, point);
    stream.WriteFloat(saved_float);
    // The cell is saved by id, with 0 standing for no cell.
    stream.WriteBits(cell != nullptr ? cell->Id() : 0, 32);
    stream.WriteBits(state, 32);
  } else if (pass == 5) {
    // Five points of three floats plus the saved float, the cell id and the state make 18 words,
    // so 576 bits must be left before anything is read.
    if (StreamBitsLeft(stream) < (kSlots * 3 + 3) * 32) return false;
    for (Vector3& point : fire_points) point = ReadPoint(stream);
    saved_float = stream.ReadFloat();
    const uint32_t id = stream.ReadBits(32);
    // Without a navigation world the id cannot be resolved, and the cell stays null.
    cell = id != 0 && CNavWorld::Get() != nullptr ? CNavWorld::FindCellById(CNavWorld::Get(), id) : nullptr;
    state = stream.ReadBits(32);
  }
  return true;
}
