// The fire orders of one soldier: the precision shot, the soldier fire order
// (fire at or stop firing at an aimed point) and the corner fire order (lean
// round the corner of a wall towards a direction). Each finds the soldier,
// refuses while the soldier or its team cannot act, and queues one soldier
// action.
#include <bit>
#include <cmath>

#include "ai/actions/action_geometry.h"
#include "ai/actions/ai_action_manager.h"
#include "ai/actions/ray_probe.h"
#include "ai/actions/segment_probe.h"
#include "ai/actions/soldier_actions.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "ai/ai_tuning.h"
#include "ai/nav/nav_cell.h"
#include "ai/nav/nav_flags.h"
#include "ai/soldier_fire_orders.h"
#include "cinematics/cinematic_manager.h"
#include "core/debug/log.h"
#include "core/math/vector3_arith.h"
#include "core/text/crc_string.h"
#include "net/game_order_messages.h"
#include "physics/physics_manager.h"
#include "rules/cover_evaluation.h"
#include "rules/side_relations.h"
#include "world/game_object.h"
#include "characters/soldier.h"
#include "world/ammo_pool.h"
#include "world/weapon.h"
#include "world/weapon_record.h"

namespace {

// The kVO values are event ids handed to PostFireVoice. This one answers a team on the move and,
// in OnSoldierFire, a leader record whose state is above kCommandEngaged.
constexpr uint32_t kVOCannotFire = 0x42941681u;
// The smart fire options of the player's soldier fire order: take cover,
// no line-of-sight child, get a line of sight (through the fire action),
// aim at the point.
constexpr uint32_t kSmartFireOrderOptions = 0x200u | 0x100u | 0x20u | 0x10u;
constexpr uint32_t kVOLineBlocked = 0x7903df66u;
constexpr uint32_t kVOSoldierFire = 0x97f38bc7u;
constexpr uint32_t kVOFirstFlag = 0x7f865fdcu;
constexpr uint32_t kVOPrecision = 0x720f3cbcu;
constexpr uint32_t kVOPlain = 0xb56d80a6u;
constexpr uint32_t kVOPooled = 0xfd0e2cd1u;
constexpr uint32_t kVOPrecisionStockEmpty = 0x864cea29u;
constexpr uint32_t kVOPooledAmmoEmpty = 0x458c10f0u;

// Length of the view rays and own-line rays, and the reach given to the corner probe;
// OnSoldierFire scales it by a factor from the message.
constexpr float kRayLength = 100.0f;
// The soldier's own line must be open beyond this.
constexpr float kOwnLineClear = 2.0f;
// A hit the physics world reports on a surface comes back within this of it.
constexpr float kRayPrecision = 0.001f;
constexpr float kAimLineLength = 10.0f;
// Farthest the wall's end may lie from the first kAimLineLength of the aim line for the corner to
// count.
constexpr float kCornerReach = 5.0f;
constexpr float kLowCoverHeight = 1.1f;

// Fire request option bits.
constexpr uint32_t kOptHit = 1u << 10;
constexpr uint32_t kOptCorner = 1u << 12;
constexpr uint32_t kOptWeapon = 1u << 14;
constexpr uint32_t kOptStopWalk = 1u << 18;
constexpr uint32_t kOptPlayer = 1u << 22;
// Marks fire started by OnPrecisionShot. Modes 1 to 3 look for this bit before they change or
// finish a running action, so other fire is left alone.
constexpr uint32_t kOptPrecision = 1u << 23;
constexpr uint32_t kOptSecondary = 1u << 24;
constexpr uint32_t kOptFirstFlagA = 1u << 7;
constexpr uint32_t kOptNoFirstFlag = 1u << 25;
constexpr uint32_t kOptFirstFlagB = 1u << 28;

// Stores the answer in last_fire_order and returns it, so the record and the return value agree.
// Answer 3 covers refusals and queued orders alike; 4 means a cinematic hold or an unknown mode.
// The reason goes to the log only, so a caller cannot tell success from refusal by the number.
int Answer(CAIManager& ai, int answer, const char* order, const char* why) {
  ai.last_fire_order.answer = answer;
  LOG_DEBUG("ai", "%s: answer %d (%s)", order, answer, why);
  return answer;
}

// The first unfinished soldier fire action of the soldier's lists.
CAISoldierFireAction* FindFireAction(const CAISoldier& soldier) {
  for (int list = 0; list < CAIActor::kListCount; ++list) {
    for (const CAIActionHandle& handle : soldier.List(list)) {
      // A handle may no longer resolve, so null is skipped like a finished action. The search
      // continues past an action whose cast fails.
      CAIAction* action = CAIActionManager::Get().Find(handle);
      if (action == nullptr || action->IsFinished() || action->AsSoldierFire() == nullptr) continue;
      if (auto* fire = dynamic_cast<CAISoldierFireAction*>(action)) return fire;
    }
  }
  return nullptr;
}

// The walk of the soldier that is not over yet.
CAIAction* FindPathAction(const CAISoldier& soldier) { return soldier.FindPathAction(); }

// Searches the team's own action lists, not those of its soldiers, and stops at the first
// unfinished formation move.
bool HasTeamMoveFormation(CAITeam& team) {
  for (int list = 0; list < CAIActor::kListCount; ++list) {
    for (const CAIActionHandle& handle : team.List(list)) {
      CAIAction* action = CAIActionManager::Get().Find(handle);
      if (action != nullptr && !action->IsFinished() && action->AsTeamMoveFormation() != nullptr) return true;
    }
  }
  return false;
}

void StopTeamCinematic(CAISoldier& soldier) {
  // A soldier of no team has no cinematic events to stop.
  if (CAITeam* team = soldier.GetTeam()) CCinematicManager::Get().StopEventsForActor(team->GetFireTeam());
}

bool TeamHeld(const CAISoldier& soldier) {
  CAITeam* team = soldier.GetTeam();
  // A soldier without a team is never held, because the lock is asked about the team.
  return team != nullptr && CCinematicManager::Get().IsActorLocked(team);
}

// What the precision shot needs of the soldier's weapon.
struct WeaponFacts {
  bool present = false;
  bool precision = false;
  bool first_flag = false;
  bool pooled_left = false;
  // The rounds of the weapon in the team's pool; -1 for a soldier without a
  // team (whose stock is not counted).
  int32_t stock = -1;
  bool needs_pooled = false;
  uint32_t name_hash = 0;
};

WeaponFacts ReadWeaponFacts(const CAISoldier& soldier) {
  WeaponFacts facts;
  const CWeapon* weapon = soldier.GetCurrentWeapon();
  // Without a weapon or record the defaults go back: stock -1 and needs_pooled false, so neither
  // ammunition refusal in OnPrecisionShot applies.
  if (weapon == nullptr || weapon->record == nullptr) return facts;
  facts.present = !weapon->IsUnclassedWeapon();
  facts.precision = AIIsPrecisionWeapon(*weapon->record);
  facts.first_flag = weapon->record->hasLaser != 0;
  const CAITeam* team = soldier.GetTeam();
  const CAmmoPool* pool = team != nullptr ? team->GetAmmoPool() : nullptr;
  // A team without a pool counts as 0 rounds, which refuses precision fire, while a soldier
  // without a team keeps -1 and passes that test.
  if (team != nullptr) facts.stock = pool != nullptr ? pool->GetCountByWeapon(weapon->weaponId) : 0;
  // Needs a positive count, so the -1 of a soldier without a team reads as no pooled rounds.
  facts.pooled_left = weapon->record->pooledAmmo != 0 && facts.stock > 0;
  const auto* character = soldier.SoldierCharacter();
  facts.needs_pooled = character != nullptr ? character->NeedsPooledAmmo() : WeaponNeedsPooledRounds(weapon);
  facts.name_hash = weapon->record->nameHash;
  return facts;
}

// Queues the action first, because AddAction needs its handle. The last argument of AddAction is
// true only when the caller names a channel of its own, as a precision shot does when it takes
// over running fire.
void QueueOnSoldier(CAIManager& ai, CAISoldier& soldier, CAISoldierFireActionRequest& request, int channel) {
  const CAIActionHandle handle = CAISoldierFireAction::Queue(request);
  soldier.AddAction(handle, channel, nullptr, channel != kChannelKindCode);
  ai.NoteFireOrderAction(handle);
}

}  // namespace

bool AIIsPrecisionWeapon(const CWeaponRecord& record) { return record.weaponClass == kWeaponClassPrecision; }

// Tells whether the soldier can fire round the end of the wall he stands at. It finds the nearby
// edge, checks that the aim line passes close to that end, checks the angle to the wall's side,
// and finally probes the end point. The result can be false with out.cell and out.at_end filled
// in: once an edge is found they stay set through the later refusals, and OnPrecisionShot reads
// the cell in that case.
bool AICornerFireTest(CAISoldier& soldier, const Vector3& start, const Vector3& direction, const Vector3& point,
                      AISoldierCorner& out) {
  (void)point;
  out = AISoldierCorner{};
  if (soldier.order_word != 3) return false;
  Vector3 stand = soldier.GetPosition();
  // The soldier in slot 3 is tested from his leader's position; without a team or leader his own
  // position is kept.
  if (soldier.GetTeamSlot() == 3) {
    CAITeam* team = soldier.GetTeam();
    if (CAISoldier* leader = team != nullptr ? team->GetLeaderSoldier() : nullptr) stand = leader->GetPosition();
  }
  // The height is dropped, so the edge search and the angle test work across the ground even when
  // the aim is steep.
  const Vector3 flat = AIHorizontalUnit(direction);
  AICornerEdge edge;
  if (!AIFindCornerEdge(stand, flat, edge)) return false;
  out.cell = edge.cell;
  out.at_end = edge.at_end;
  const Vector3& end = edge.at_end ? edge.cell->B() : edge.cell->A();
  // The direction is scaled as given, so the line is 10 long only for a unit vector: from x 2
  // along (1, 0, 0) it ends at x 12.
  const Vector3 line_end{start.x + kAimLineLength * direction.x, start.y + kAimLineLength * direction.y,
                         start.z + kAimLineLength * direction.z};
  if (AIDistanceToSegment(end, start, line_end) > kCornerReach) return false;
  // The negated comparison refuses a dot product equal to the threshold, and also one that is not
  // a number.
  if (!(vec3::Dot(flat, SegmentSideDirection(edge.cell)) < CAITuning::Get().Float(kAITuningCornerFireThreshDot)))
    return false;
  Vector3 peek;
  out.holds = AIProbeSegmentEndPoint(edge.at_end, edge.cell, peek, kRayLength);
  return out.holds;
}

// Modes: 0 starts precision fire, 1 and 2 retarget it, 3 stops it, and others answer 4. The checks
// run in a fixed order: able soldier, team movement, cinematic hold, ammunition, then the lines of
// fire. A mode 3 order passes the team checks too, so a moving or held team is answered before
// anything is stopped.
int CAIManager::OnPrecisionShot(CMessage& message) {
  last_fire_order = FireOrderRecord{};
  const auto& shot = static_cast<const PrecisionShotMessage&>(message);
  const char* kOrder = "precision shot";
  LOG_DEBUG("ai", "precision shot: unit %u, mode %d, handled by CAIManager::OnPrecisionShot",
            shot.unit != nullptr ? CSerializable::GetId(shot.unit) : 0u, static_cast<int32_t>(shot.shot_kind));
  // Tested before the vectors reach the ray casts and the geometry, where a value that is not
  // finite would spread into the aimed point.
  if (!vec3::IsFinite(shot.view_point) || !vec3::IsFinite(shot.direction)) return Answer(*this, 3, kOrder, "not finite");
  CAISoldier* soldier = GetUnitAISoldier(shot.unit);
  if (soldier == nullptr || soldier->IsIncapacitated()) return Answer(*this, 3, kOrder, "no able soldier");
  soldier->ResetLazinessTimer();
  const WeaponFacts weapon = ReadWeaponFacts(*soldier);
  CAITeam* team = soldier->GetTeam();
  const uint32_t team_handle = soldier->team_handle;
  if (team != nullptr) {
    CAIActor* owner = soldier->GetLeaderRecord().owner;
    CAITeam* owner_team = owner != nullptr ? owner->AsTeam() : nullptr;
    if (HasTeamMoveFormation(*team) || (owner_team != nullptr && owner_team->IsAnyMemberNearMoveGoal())) {
      PostFireVoice(kVOCannotFire, team_handle, nullptr);
      return Answer(*this, 3, kOrder, "the team is on the move");
    }
    if (TeamHeld(*soldier)) return Answer(*this, 4, kOrder, "held by a cinematic");
  }
  const int32_t mode = static_cast<int32_t>(shot.shot_kind);
  const bool leads = soldier->IsTeamLeader();
  // The test is for exactly 0, so the -1 of an uncounted stock goes through. A team leader gets
  // the same refusal without the voice.
  if (mode == 0 && weapon.precision && weapon.stock == 0) {
    if (!leads) PostFireVoice(kVOPrecisionStockEmpty, 0, soldier->GetUnit());
    return Answer(*this, 3, kOrder, "the precision stock is empty");
  }
  if (mode == 0 && !weapon.precision && weapon.needs_pooled && !weapon.pooled_left) {
    PostFireVoice(kVOPooledAmmoEmpty, 0, soldier->GetUnit());
    return Answer(*this, 3, kOrder, "no pooled rounds left");
  }
  if (mode == 0 && !leads) {
    // The order of the choices decides: a weapon with hasLaser set takes kVOFirstFlag even if it
    // is also a precision weapon, and pooled rounds matter only when neither holds.
    const uint32_t event = weapon.first_flag  ? kVOFirstFlag
                           : weapon.precision ? kVOPrecision
                           : weapon.pooled_left ? kVOPooled
                                                : kVOPlain;
    PostFireVoice(event, team_handle, nullptr);
  }
  CAISoldierFireAction* running = FindFireAction(*soldier);
  if (mode == 3) {
    // Plain fire without the precision bit keeps running, and the answer is the same whether or
    // not anything was finished.
    if (running != nullptr && (running->GetRequest().options & kOptPrecision) != 0) running->Finish(kFinishNormal);
    return Answer(*this, 3, kOrder, "precision fire stopped");
  }
  // Mode 3 has already returned, so only 0, 1 and 2 go on.
  if (mode < 0 || mode > 3) {
    StopTeamCinematic(*soldier);
    return Answer(*this, 4, kOrder, "no such mode");
  }
  bool hit = true;
  Vector3 aimed;
  // This ray starts at the view point of the message and finds what is aimed at. The soldier's own
  // line to that point is cast separately below, since something near him may block it.
  CastRayAlongDirection(shot.view_point, shot.direction, kRayLength, aimed, &hit, true, false);
  const Vector3 fire_point = soldier->GetFirePoint(false);
  const Vector3 toward = AIUnit(Vector3{aimed.x - fire_point.x, aimed.y - fire_point.y, aimed.z - fire_point.z});
  // The soldier's own line towards it: the fire point stands straight above
  // the soldier's position, so the wall's distance is taken across.
  const Vector4 from{fire_point.x, fire_point.y, fire_point.z, 1.0f};
  const Vector4 to{fire_point.x + kRayLength * toward.x, fire_point.y + kRayLength * toward.y,
                   fire_point.z + kRayLength * toward.z, 1.0f};
  RayHit own;
  own.request = 0x3;
  // A miss counts as a line open to its full length, so its far end stands in for the hit point.
  const Vector3 own_end = CPhysicsManager::Get().CastRay(&from, &to, &own, kRayLayerSight, 0)
                              ? own.point
                              : Vector3{to.x, to.y, to.z};
  // Distance is measured across the ground, less the ray tolerance: a wall at 1.5 refuses, while
  // one at 2 reported as 1.9995 still passes the limit of 1.999. A steep line that ends almost
  // below the soldier is refused as well.
  if (AIHorizontalDistance(own_end, soldier->GetPosition()) < kOwnLineClear - kRayPrecision) {
    PostFireVoice(kVOLineBlocked, team_handle, nullptr);
    return Answer(*this, 3, kOrder, "own line of fire blocked");
  }
  AISoldierCorner corner;
  // Uses the view line of the message rather than the soldier's own line, unlike OnCornerFire.
  const bool at_corner = AICornerFireTest(*soldier, shot.view_point, shot.direction, aimed, corner);
  int channel = kChannelKindCode;
  if (mode == 0) {
    if (running != nullptr) {
      // Fire that is already precise is not started twice, and at a corner only running corner
      // fire can be taken over.
      if ((at_corner && running->GetRequest().kind != CAISoldierFireActionRequest::kCorner) ||
          (running->GetRequest().options & kOptPrecision) != 0) {
        PostFireVoice(kVOLineBlocked, team_handle, nullptr);
        return Answer(*this, 3, kOrder, "cannot take over the running fire");
      }
      // The new action goes into the channel of the running fire, so FinishActions is not called
      // on this path.
      channel = soldier->GetActionChannel(running);
    } else {
      if (at_corner) {
        PostFireVoice(kVOLineBlocked, team_handle, nullptr);
        return Answer(*this, 3, kOrder, "at a corner");
      }
      if (!soldier->FinishActions(true, nullptr, false, 0, 1))
        return Answer(*this, 3, kOrder, "an action may not be cut short");
    }
  } else {
    // Retargeting needs running precision fire and something to aim at: a ray that hits nothing is
    // accepted only at a corner.
    if (running == nullptr || (running->GetRequest().options & kOptPrecision) == 0 || (!hit && !at_corner))
      return Answer(*this, 3, kOrder, "no precision fire to retarget");
    // A reference into the running action: the changes below alter its request in place, and
    // nothing new is queued.
    CAISoldierFireActionRequest& request = running->GetRequest();
    if (mode == 1) {
      if (CAIAction* walk = FindPathAction(*soldier)) walk->Finish(kFinishInterrupted);
      request.options |= kOptStopWalk;
    } else {
      const uint32_t first = weapon.first_flag ? (kOptFirstFlagA | kOptFirstFlagB) : 0u;
      // Mode 2 lets the soldier walk again by clearing kOptStopWalk, and rebuilds the flag bits
      // from the current weapon: bits 7 and 28 with hasLaser set, bit 25 without. Clearing them
      // first keeps both sets from being on together after a weapon change.
      request.options = (request.options & ~(kOptFirstFlagA | kOptFirstFlagB | kOptNoFirstFlag | kOptStopWalk)) |
                        first | (weapon.first_flag ? 0u : kOptNoFirstFlag);
    }
    // The 32 bits of the value are taken unchanged; an ordinary cast would convert the number
    // instead.
    request.fire_mode = std::bit_cast<uint32_t>(shot.values[1]);
    request.options = weapon.present ? request.options | kOptWeapon : request.options & ~kOptWeapon;
    request.aim_point = aimed;
    request.parameter = shot.values[0];
    StopTeamCinematic(*soldier);
    return Answer(*this, 3, kOrder, "precision fire retargeted");
  }
  // Starts false at a corner. Otherwise it is dropped at cover level 1, or for the named weapon
  // behind a low wall under kLowCoverHeight: a height of 1.0 clears it, 1.1 does not.
  bool shot_clear = !at_corner;
  if (shot_clear) {
    if (GetSoldierCoverLevel(CSideRelations::Get(), soldier, nullptr, nullptr, false) == 1) shot_clear = false;
    // The cell can be set although the corner test failed, because that test keeps the edge it
    // found.
    if (corner.cell != nullptr && (corner.cell->CellFlags() & nav_cell_flag::kLowWall) != 0 &&
        corner.cell->HeightValue() < kLowCoverHeight && weapon.name_hash == CrcStringConst("M82A1"))
      shot_clear = false;
  }
  CAISoldierFireActionRequest request(soldier);
  request.kind = at_corner ? CAISoldierFireActionRequest::kCorner : CAISoldierFireActionRequest::kPlain;
  request.stand_point = fire_point;
  request.aim_point = aimed;
  request.corner_cell = corner.cell;
  // The side has meaning only together with a cell, so it is marked as given only when an edge was
  // found.
  request.corner_side_given = corner.cell != nullptr;
  request.corner_side = corner.at_end;
  request.parameter = shot.values[0];
  request.option = shot_clear;
  // Bits that depend on this shot are cleared before being set again, so none is inherited from
  // the request's constructor. kOptSecondary stays off.
  request.options &= ~(kOptHit | kOptCorner | kOptWeapon | kOptSecondary);
  if (hit) request.options |= kOptHit;
  if (at_corner) request.options |= kOptCorner;
  if (weapon.present) request.options |= kOptWeapon;
  request.options |= kOptStopWalk | kOptPlayer | kOptPrecision;
  QueueOnSoldier(*this, *soldier, request, channel);
  StopTeamCinematic(*soldier);
  return Answer(*this, 3, kOrder, "precision fire queued");
}

// Form 0 ceases fire and other forms start it, with form 1 adding two options. Words 0 to 2 are
// the point to face on ceasing, 3 to 5 the ray's origin, 6 to 8 its direction, and 12 its length
// factor.
int CAIManager::OnSoldierFire(CMessage& message) {
  last_fire_order = FireOrderRecord{};
  const auto& order = static_cast<const SmartFireMessage&>(message);
  const char* kOrder = "soldier fire";
  LOG_DEBUG("ai", "soldier fire: unit %u, fire %u, handled by CAIManager::OnSoldierFire",
            order.unit != nullptr ? CSerializable::GetId(order.unit) : 0u, order.form);
  for (float word : order.words)
    if (!std::isfinite(word)) return Answer(*this, 3, kOrder, "not finite");
  CAISoldier* soldier = GetUnitAISoldier(order.unit);
  if (soldier == nullptr || soldier->IsIncapacitated()) return Answer(*this, 3, kOrder, "no able soldier");
  soldier->ResetLazinessTimer();
  const uint32_t team_handle = soldier->team_handle;
  if (soldier->GetTeam() != nullptr) {
    CAIActor* owner = soldier->GetLeaderRecord().owner;
    CAITeam* owner_team = owner != nullptr ? owner->AsTeam() : nullptr;
    if (owner_team != nullptr && owner_team->IsAnyMemberNearMoveGoal()) {
      PostFireVoice(kVOCannotFire, team_handle, nullptr);
      return Answer(*this, 3, kOrder, "a member is near the move goal");
    }
    // A comparison by order: states that rank above kCommandEngaged refuse, so the sequence of
    // that enumeration matters here.
    if (soldier->GetLeaderRecord().state > kCommandEngaged) {
      PostFireVoice(kVOCannotFire, team_handle, nullptr);
      return Answer(*this, 3, kOrder, "suppressed");
    }
    if (TeamHeld(*soldier)) return Answer(*this, 4, kOrder, "held by a cinematic");
  }
  // Runs for both forms. For form 0 this is what ends the fire; the code below then only turns the
  // soldier and clears a flag.
  if (!soldier->FinishActions(true, nullptr, false, 0, 1))
    return Answer(*this, 3, kOrder, "an action may not be cut short");
  const Vector3 aim{order.words[0], order.words[1], order.words[2]};
  if (order.form == 0) {
    const Vector3 from = soldier->GetPosition();
    soldier->AimAt(AIUnit(Vector3{aim.x - from.x, aim.y - from.y, aim.z - from.z}));
    soldier->flag_a &= ~uint32_t{kSoldierNoSelfPreservation};
    return Answer(*this, 3, kOrder, "ceased fire");
  }
  if (soldier->GetTeamSlot() != 4) PostFireVoice(kVOSoldierFire, team_handle, soldier->GetUnit());
  const Vector3 origin{order.words[3], order.words[4], order.words[5]};
  const Vector3 direction{order.words[6], order.words[7], order.words[8]};
  const float scale = order.words[12];
  Vector3 hit_point;
  // The factor scales the ray, so 0.5 looks 50 far. No hit flag is asked for, so the order goes on
  // with the returned point even when the ray meets nothing.
  CastRayAlongDirection(origin, direction, kRayLength * scale, hit_point, nullptr, true, false);
  // The player's order takes cover when cover is close and otherwise fires
  // from where the soldier stands, getting its line of sight itself, aimed
  // at the point; fire 1 also asks for the first two options.
  const uint32_t bits = kSmartFireOrderOptions | (order.form == 1 ? 0x3u : 0u);
  CAISoldierSmartFireActionRequest request(soldier, hit_point, 0, nullptr, 0.0f, 0, 0, nullptr, bits);
  const CAIActionHandle handle = CAISoldierSmartFireAction::Queue(request);
  // Added directly, since QueueOnSoldier takes the other request type; the channel and the last
  // argument match what it would pass for this channel.
  soldier->AddAction(handle, kChannelKindCode, nullptr, false);
  NoteFireOrderAction(handle);
  StopTeamCinematic(*soldier);
  return Answer(*this, 3, kOrder, "fire queued");
}

// Unlike the other two orders, this one posts no voice, leaves the laziness timer alone and does
// not check for a team on the move.
int CAIManager::OnCornerFire(CGameObject* unit, const Vector3& direction) {
  last_fire_order = FireOrderRecord{};
  const char* kOrder = "corner fire";
  LOG_DEBUG("ai", "corner fire: unit %u, handled by CAIManager::OnCornerFire",
            unit != nullptr ? CSerializable::GetId(unit) : 0u);
  if (!vec3::IsFinite(direction)) return Answer(*this, 3, kOrder, "not finite");
  CAISoldier* soldier = GetUnitAISoldier(unit);
  if (soldier == nullptr || soldier->IsIncapacitated() || soldier->IsPlayingActionKind4to7())
    return Answer(*this, 3, kOrder, "no soldier free to fire");
  if (TeamHeld(*soldier)) return Answer(*this, 4, kOrder, "held by a cinematic");
  // The message carries the aim's direction: the point aimed at lies 100
  // along it.
  const Vector3 fire_point = soldier->GetFirePoint(false);
  Vector3 aimed;
  CastRayAlongDirection(fire_point, direction, kRayLength, aimed, nullptr, true, false);
  // Scaled to unit length because AICornerFireTest multiplies it by kAimLineLength.
  const Vector3 toward = AIUnit(Vector3{aimed.x - fire_point.x, aimed.y - fire_point.y, aimed.z - fire_point.z});
  AISoldierCorner corner;
  // Tested before FinishActions, so an order without a usable corner leaves the soldier's current
  // actions running.
  if (!AICornerFireTest(*soldier, fire_point, toward, aimed, corner)) return Answer(*this, 3, kOrder, "no corner");
  // Running corner fire keeps its old aim, as this order does not retarget it. Other fire goes on
  // to FinishActions.
  if (CAISoldierFireAction* running = FindFireAction(*soldier))
    if (running->GetRequest().kind == CAISoldierFireActionRequest::kCorner)
      return Answer(*this, 3, kOrder, "already at the corner");
  if (!soldier->FinishActions(true, nullptr, false, 0, 1))
    return Answer(*this, 3, kOrder, "an action may not be cut short");
  CAISoldierFireActionRequest request(soldier);
  request.kind = CAISoldierFireActionRequest::kCorner;
  request.stand_point = fire_point;
  request.aim_point = aimed;
  request.corner_cell = corner.cell;
  // Always given here, because a successful corner test has set both the cell and the side.
  request.corner_side_given = true;
  request.corner_side = corner.at_end;
  // The message carries no value for this, so it comes from the rules, where a precision shot
  // takes it from its own values.
  request.parameter = CSideRelations::Get().rules.range_ldr;
  request.options |= kOptStopWalk;
  QueueOnSoldier(*this, *soldier, request, kChannelKindCode);
  return Answer(*this, 3, kOrder, "corner fire queued");
}
