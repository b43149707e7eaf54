/*
 * Runs a soldier's shooting as a state machine whose position is kept in `state`. Setup clears the
 * running fields and normalises the request, Start saves what Finish later restores, and RunSetup
 * prepares weapon, stance and scanning. Each Update first handles endings and positioning, then
 * takes a target from the threat list, and passes it with the chosen aim point to UpdateFire in
 * kFire or to UpdateStates in the other states. Both steer by writing `state`, so a change
 * normally takes effect on the next Update. Finish may refuse to end yet and can be asked again,
 * and SerializeOwn saves and restores the progress.
 */
#include "ai/actions/soldier_fire_action.h"

#include <cmath>

#include "ai/actions/ai_action_manager.h"
#include "ai/actions/segment_probe.h"
#include "ai/actions/soldier_actions.h"
#include "ai/actions/team_move_formation_action.h"
#include "core/math/vector3_arith.h"
#include "core/time/game_random.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_stream.h"
#include "ai/ai_team.h"
#include "ai/ai_tuning.h"
#include "ai/leader_record.h"
#include "ai/nav/nav_cell.h"
#include "ai/nav/nav_world.h"
#include "ai/threat_list.h"
#include "audio/audio_services.h"
#include "audio/voice_over_events.h"
#include "characters/soldier.h"
#include "cinematics/cinematic_manager.h"
#include "cinematics/cinematic_request.h"
#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "core/serial/object_ref.h"
#include "rules/rules_services.h"
#include "rules/side_relations.h"
#include "world/core.h"
#include "world/ammo_pool.h"
#include "world/game_object.h"
#include "world/weapon.h"
#include "world/weapon_record.h"
#include "world/world_services.h"

namespace {

using Request = CAISoldierFireActionRequest;

// Added to the request's stand point, not to the soldier's own position, so the aim computed in
// Update stays the same while he is still moving into place.
constexpr float kEyeHeight = 1.9f;
constexpr float kInPlaceReach = 2.0f;

// A vector without length gives the zero vector instead of a division by zero. The test is written
// as a negated `>` so that a NaN length takes the same way out. Callers then get a dot product of
// 0 against whatever they compare with.
Vector3 Unit(const Vector3& v) {
  const float xx = v.x * v.x;
  const float yy = v.y * v.y;
  const float zz = v.z * v.z;
  const float length = std::sqrt(xx + yy + zz);
  if (!(length > 0.0f)) return Vector3{0.0f, 0.0f, 0.0f};
  return Vector3{v.x / length, v.y / length, v.z / length};
}

Vector3 FlatUnit(const Vector3& v) { return Unit(Vector3{v.x, 0.0f, v.z}); }

// The score statistics of a player's fire orders: shots fired and kills.
constexpr ScoreStat kStatShotsFired = kStatPrecisionShots;
constexpr ScoreStat kStatKills = kStatPrecisionKills;

// A player's shot or kill: the statistic for the shooter's faction and the
// unit's own counter.
void CountPlayerShot(CAISoldier* shooter, ScoreStat stat) {
  // Without a shooter or a core neither the statistic nor the unit's counter moves, so the two
  // stay in step.
  CCore* core = shooter != nullptr ? shooter->core : nullptr;
  if (core == nullptr) return;
  AddUnitStat(core, CScoreKeeper::Get(), stat, 1);
  if (stat == kStatKills) {
    ++core->precision_kills;
  } else {
    ++core->shot_count;
  }
}

// Another unfinished fire action of the soldier than `self`, or null.
CAIAction* FindOtherFireAction(CAISoldier* soldier, const CAIAction* self) {
  // Goes through every action list of the soldier, because another fire action may sit in a
  // different list from this one. Handles that no longer resolve and finished actions are passed
  // over. Finish uses the result to decide whether target tracking is still needed.
  for (int list = 0; list < CAIActor::kListCount; ++list) {
    for (const CAIActionHandle& handle : soldier->List(list)) {
      CAIAction* action = CAIActionManager::Get().Find(handle);
      if (action != nullptr && action != self && !action->IsFinished() && action->AsSoldierFire() != nullptr)
        return action;
    }
  }
  return nullptr;
}

CSoldier* CharacterOfSoldier(const CAISoldier* soldier) {
  return soldier != nullptr ? soldier->SoldierCharacter() : nullptr;
}

// Id 0 stands for "no unit" in the log lines and in the voice-over payloads.
uint32_t UnitId(const CGameObject* unit) { return unit != nullptr ? CSerializable::GetId(unit) : 0u; }

}  // namespace

// The fire order is one bit in the third action word. SetAIFireOrderFlag changes just that bit, so
// the rest of the word keeps its meaning for other users.
bool AIFireOrderFlag(const CAISoldier* soldier) { return (soldier->action_words[2] & kSoldierFireOrderBit) != 0; }

void SetAIFireOrderFlag(CAISoldier* soldier, bool on) {
  if (on) {
    soldier->action_words[2] |= kSoldierFireOrderBit;
  } else {
    soldier->action_words[2] &= ~kSoldierFireOrderBit;
  }
}

// Gives null for a missing actor, for no fire action, and for a fire action of another kind than
// kCorner, so a caller needs a single null test before it uses the corner data.
const CAISoldierFireAction* AIFindCornerFireAction(const CAIActor* actor) {
  if (actor == nullptr) return nullptr;
  CAIAction* action = actor->FindFireAction();
  const auto* fire = action != nullptr ? static_cast<const CAISoldierFireAction*>(action->AsSoldierFire()) : nullptr;
  return fire != nullptr && fire->GetRequest().kind == CAISoldierFireActionRequest::kCorner ? fire : nullptr;
}

CAIAction* FindSoldierPathAction(const CAIActor* actor) { return actor->FindPathAction(); }

// --- Shared tests of the fire step. ---

bool AIFireAimAllows(const Vector3& look, const Vector3& aim) {
  // Both directions lose their height first, so a target far above or below does not stop the shot
  // as long as the heading fits. A look straight up or down flattens to the zero vector and
  // compares as a dot of 0.
  const Vector3 a = FlatUnit(look);
  const Vector3 b = FlatUnit(aim);
  return vec3::Dot(a, b) >= CAISoldierFireAction::kAimDot;
}

// Steadiness is clamped to 0..1 and turned round: 1 gives spread 0, 0.75 gives 2.5, and 0 or less
// gives the full 10. A value that is not finite counts as fully steady and so gives 0.
float AIPlayerShotSpread(float steadiness) {
  const float held = std::isfinite(steadiness) ? (steadiness < 0.0f ? 0.0f : (steadiness > 1.0f ? 1.0f : steadiness))
                                               : 1.0f;
  return (1.0f - held) * 10.0f;
}

// No weapon, or a weapon without a record, counts as out of ammunition. Rounds in the magazine
// settle the question at once; the team's pool is asked only for an empty magazine. Without a team
// there is no pool, so an empty magazine then means out.
bool AIFireOutOfAmmunition(const CAISoldier* soldier) {
  const CWeapon* weapon = soldier != nullptr ? soldier->GetCurrentWeapon() : nullptr;
  if (weapon == nullptr || weapon->record == nullptr) return true;
  if (weapon->magazineCount > 0) return false;
  const CAITeam* team = soldier->GetTeam();
  const CAmmoPool* pool = team != nullptr ? team->GetAmmoPool() : nullptr;
  const int kind = weapon->record->bulletAmmoKind;
  // A kind outside the pool's kinds counts as none.
  if (pool == nullptr || kind < 0 || kind > 17) return true;
  return pool->GetCount(kind) <= 0;
}

// --- The action. ---

CAISoldier* CAISoldierFireAction::Soldier() const {
  // The cast is made only after AsSoldier has confirmed the owner's class. Null means no owner or
  // an owner of another class, and the methods here test for it before they touch the soldier.
  CAIActor* actor = GetOwnerSoldier();
  return actor != nullptr && actor->AsSoldier() != nullptr ? static_cast<CAISoldier*>(actor) : nullptr;
}

// Pending suppression removes the stagger, so a soldier in that condition goes through the begin
// states without waiting for his turn.
float CAISoldierFireAction::StaggerDelay() const {
  const CAISoldier* soldier = Soldier();
  if (soldier == nullptr) return 0.0f;
  if ((soldier->GetLeaderRecord().flags & kRecordSuppressionPending) != 0) return 0.0f;
  return soldier->GetStaggerDelay();
}

float CAISoldierFireAction::UpTime() const {
  const CAISoldier* soldier = Soldier();
  return soldier != nullptr ? CSideRelations::Get().DrawEngagedUpTime(soldier) : 0.0f;
}

float CAISoldierFireAction::DuckTime() const {
  const CAISoldier* soldier = Soldier();
  return soldier != nullptr ? CSideRelations::Get().DrawEngagedDuckTime(soldier) : 0.0f;
}

// Needs the suppression-pending flag, and then a soldier who leads his team or has none.
// IsHoldCondition takes the same flag for the other members, so the flag alone makes exactly one
// of the two true. The state kCommandSuppressed makes a hold for leaders as well, and then both
// can be true.
bool CAISoldierFireAction::IsLeaderException() const {
  const CAISoldier* soldier = Soldier();
  if (soldier == nullptr) return false;
  if ((soldier->GetLeaderRecord().flags & kRecordSuppressionPending) == 0) return false;
  return soldier->GetTeam() == nullptr || soldier->IsTeamLeader();
}

bool CAISoldierFireAction::IsHoldCondition() const {
  const CAISoldier* soldier = Soldier();
  if (soldier == nullptr) return false;
  const CAILeaderRecord& record = soldier->GetLeaderRecord();
  if (record.state == kCommandSuppressed) return true;
  return (record.flags & kRecordSuppressionPending) != 0 && soldier->GetTeam() != nullptr &&
         !soldier->IsTeamLeader();
}

void CAISoldierFireAction::PostVO(uint32_t event, uint32_t subject) const {
  VOEventPayload payload;
  payload.event = event;
  payload.subject = subject;
  PostVOMessage(CVOManager::Get().GetListenerId(), CAIManager::Get().GetListenerId(), payload);
}

// Prepares the action before Start. The order matters: the options derived from the request's
// separate fields are set first, because the corner search further down reads kEdgeSideGiven and
// must not replace a side the request has chosen. A false result comes from that corner search
// alone.
bool CAISoldierFireAction::Setup() {
  Request& request = request_;
  skip_frames = 0;
  pause_timer = 0.0f;
  fire_time_left = 0.0f;
  shift_cooldown = 0.0f;
  setup_look = Vector3{0.0f, 0.0f, 0.0f};
  edge_direction = Vector3{0.0f, 0.0f, 0.0f};
  for (Vector3& p : probe) p = Vector3{0.0f, 0.0f, 0.0f};
  state = kWaitPosition;
  phase_timer = 0.0f;
  points.Clear();
  for (CAIActionHandle& handle : handles) handle = CAIActionHandle::None();
  burst_pause = 0.0f;
  start_position = start_direction = Vector3{0.0f, 0.0f, 0.0f};
  start_pose = 0;
  shots_fired = 0;
  reserved = 0.0f;
  callouts.Clear();
  callout_timer = 0.0f;
  finish_reset_done_ = false;
  finish_result = -1;
  // The first phase waits a quarter of the slot's stagger.
  stagger_timer = 0.25f * StaggerDelay();
  setup_pose = 2;
  desired_pose = 3;
  // Keeps the first aim point. Retarget and target tracking overwrite `request.aim_point` but
  // leave this one, and a corner fire without a target falls back to it in Update.
  initial_target_point = request.aim_point;
  // Turns the two separate fields into option bits, so the later code has to read only the
  // options.
  if (request.corner_side_given) {
    request.options |= Request::kEdgeSideGiven;
    if (request.corner_side) {
      request.options |= Request::kEdgeSide;
    } else {
      request.options &= ~Request::kEdgeSide;
    }
  }
  // A corner point of exactly (0, 0, 0) counts as not given.
  if (request.corner_point.x != 0.0f || request.corner_point.y != 0.0f || request.corner_point.z != 0.0f) {
    request.options |= Request::kHasCoverPoint;
  }
  state_flags = kInitialised;
  if (CAISoldier* soldier = Soldier()) {
    if (soldier->threat_list.GetPrimaryTarget() != nullptr) state_flags |= kTargetInRange;
  }
  // Decided on the value as requested, before the default is filled in below. A request that
  // leaves the sector to the rules therefore does not get kSectorLimited.
  if (request.sector_dot > -1.0f) state_flags |= kSectorLimited;
  if (request.HasOption(Request::kNoPositioning)) state_flags |= kClipAim | kNoPositioningCopy;
  flags |= kActionBackground;
  // -1.5 lies outside the range of a cosine and serves as the mark for "take the sector from the
  // rules". A NaN or infinite value is turned into the same mark, and the exact comparison at the
  // end of Setup works because both sides are the same constant.
  if (!std::isfinite(request.sector_dot)) request.sector_dot = -1.5f;
  if (request.kind == Request::kCorner && !request.HasOption(Request::kEdgeSideGiven)) {
    const Vector4 at{request.stand_point.x, request.stand_point.y, request.stand_point.z, 1.0f};
    CNavCell* cell = nullptr;
    const bool found = CNavWorld::FindNearestPoint(CNavWorld::Get(), nullptr, &at, nullptr, nullptr, nullptr,
                                                   nullptr, &cell, nullptr, nullptr, nullptr);
    // A hit without a cell gives no edge to choose a side from, so the setup is refused. When
    // nothing is found at all, the setup goes on and the edge side bit stays as the request had
    // it.
    if (found && cell == nullptr) return false;
    if (found) {
      const Vector3& a = cell->A();
      const Vector3& b = cell->B();
      const float to_start = std::hypot(request.stand_point.x - a.x, request.stand_point.z - a.z);
      const float to_end = std::hypot(request.stand_point.x - b.x, request.stand_point.z - b.z);
      // The side is the end of the cell's edge nearer to the stand point, measured on the ground
      // plane. With the stand point 1 from A and 3 from B the bit is set; with equal distances it
      // is cleared.
      if (to_start < to_end) {
        request.options |= Request::kEdgeSide;
      } else {
        request.options &= ~Request::kEdgeSide;
      }
    }
  }
  if (request.sector_dot == -1.5f) request.sector_dot = CSideRelations::Get().rules.firing_sectordot;
  return true;
}

// Called from Start and again from Retarget, so what it does must bear repeating: it overwrites
// values rather than adding to them.
bool CAISoldierFireAction::RunSetup() {
  Request& request = request_;
  CAISoldier* soldier = Soldier();
  if (soldier == nullptr) return false;
  ResetLean();
  if (request.HasOption(Request::kKeepPose)) desired_pose = soldier->CharacterPose();
  if (CWeapon* weapon = soldier->GetCurrentWeapon()) {
    // The weapon's third mode is its launcher here: single shots keep the
    // weapon's own mode.
    if (request.single_shot != 1) {
      // The finish-when-empty option is tested before the player's order, so a request with both
      // fires in kFireModeOne and not in the precision mode. With neither option the mode is 0.
      int32_t mode = 0;
      if (request.HasOption(Request::kFinishWhenEmpty)) {
        mode = CWeapon::kFireModeOne;
      } else if (request.HasOption(Request::kPlayerOrder)) {
        mode = CWeapon::kFireModePrecision;
      }
      if (weapon->fireMode != CWeapon::kFireModeLauncher) weapon->SetFireMode(mode);
    }
  }
  if (request.kind == Request::kCorner) {
    // Doubled for a soldier at a corner; Finish sets the depth back to 0.
    soldier->protection_depth = 2.0f * CSideRelations::Get().rules.cover_protection_depth;
  }
  // A unit to engage marks the soldier engaged (the unit stays the
  // request's target object).
  if (request.target_object != nullptr) soldier->state_word |= CAISoldier::kStateEngaged;
  // Each kind has its own way of taking the stance, and a false result skips the scan limits and
  // the front cone below. An unknown kind takes no stance and goes on.
  bool go_on = true;
  switch (request.kind) {
    case Request::kPlain:
      go_on = StartInPlace();
      break;
    case Request::kCorner:
      go_on = StartAtCorner();
      break;
    case Request::kExposed:
      go_on = StartOverCover();
      break;
    default:
      break;
  }
  if (!go_on) return false;
  // Half the tuned angle, turned from degrees to radians. For 90 degrees `half` is about 0.785,
  // and the second bound about 5.498, which is the same angle on the other side of a full turn.
  const float half = 0.5f * CAITuning::Get().Float(kAITuningScanningMaxScanAngle) * 3.14159265f / 180.0f;
  soldier->action_floats[0] = half;
  soldier->action_floats[1] = 2.0f * 3.14159265f - half;
  // The values are cosines, so a larger one means a narrower cone: 0.9 is about 26 degrees to each
  // side, 0.5 is 60. The front cone is set only when the request is narrower than the soldier's
  // own sight. Standing at a corner, the cone faces against the cell's side direction instead of
  // towards the aim point.
  if (request.sector_dot > soldier->sight.fov_cosine) {
    Vector3 direction = Unit(vec3::Sub(request.aim_point, soldier->GetEyePosition()));
    if (request.kind == Request::kCorner && request.HasOption(Request::kStanding) && request.corner_cell != nullptr) {
      const Vector3 side = SegmentSideDirection(request.corner_cell);
      direction = Vector3{-side.x, -side.y, -side.z};
    }
    soldier->threat_list.SetFrontCone(direction, request.sector_dot);
  }
  return true;
}

// Returns false while the team's line-of-sight plan is not ready, before the laser, the fire order
// or the stance is touched. The paths that finish at once return true.
bool CAISoldierFireAction::Start() {
  CAIAction::Start();
  Request& request = request_;
  CAISoldier* soldier = Soldier();
  if (soldier == nullptr) {
    Finish(kFinishNormal);
    return true;
  }
  // The stance to remember comes from the request when it carries one, otherwise from the soldier
  // as he stands now. This has to be read before RunSetup, which may move him.
  if (request.HasOption(Request::kHasStartState)) {
    start_position = request.formation_position;
    start_direction = request.formation_facing;
    start_pose = request.movement_state;
  } else {
    start_position = soldier->GetPosition();
    start_direction = soldier->GetFacing();
    start_pose = soldier->CharacterPose();
  }
  // Remembers whether the soldier already stood at a corner, because the action may change that
  // bit; Finish puts the remembered value back.
  if ((soldier->state_word & CAISoldier::kStateStandsAtCorner) != 0) {
    state_flags |= kSavedFlag3;
  } else {
    state_flags &= ~kSavedFlag3;
  }
  shots_fired = 0;
  reserved = 0.0f;
  // The team's line-of-sight plan must be ready first.
  if (CAITeam* team = soldier->GetTeam()) {
    if (!team->IsLOSPlanReady()) return false;
  }
  // A soldier who still has a path action does not begin a corner fire. kNoPositioning lifts this,
  // since the fire then does not depend on reaching the corner.
  if (request.kind == Request::kCorner && !request.HasOption(Request::kNoPositioning) &&
      FindSoldierPathAction(soldier) != nullptr) {
    Finish(kFinishNormal);
    return true;
  }
  // With air strikes to call in, a weapon with a laser designates: its
  // laser goes on for the fire.
  SwitchDesignator(soldier, true);
  const bool fire_order = AIFireOrderFlag(soldier);
  if (fire_order) {
    state_flags |= kSavedFireOrder;
  } else {
    state_flags &= ~kSavedFireOrder;
  }
  // A request to hold fire leaves the soldier's fire order alone, except for a player's order,
  // which sets it even while holding.
  if (!request.HasOption(Request::kHoldFire) || request.HasOption(Request::kPlayerOrder)) {
    SetAIFireOrderFlag(soldier, true);
  }
  RunSetup();
  LOG_DEBUG("ai", "soldier fire: unit %u starts in mode %d at (%.2f, %.2f, %.2f)", UnitId(owner_unit), request.kind,
            request.aim_point.x, request.aim_point.y, request.aim_point.z);
  return true;
}

void CAISoldierFireAction::Resume() {
  CAIAction::Resume();
  if (IsFinished()) return;
  if (CAISoldier* soldier = Soldier()) {
    if (request_.HasOption(Request::kHoldFire)) {
      SetAIFireOrderFlag(soldier, true);
    } else {
      SetAIFireOrderFlag(soldier, false);
    }
  }
}

// Points the running action at a new place without building a new one. Values that are not finite
// are refused before anything changes, so a false result leaves the old aim intact.
bool CAISoldierFireAction::Retarget(const Vector3& point, float sector_dot) {
  if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z) || !std::isfinite(sector_dot))
    return false;
  Request& request = request_;
  request.aim_point = point;
  // Ends the action held in the fourth handle, since it was started for the former aim point.
  if (CAIAction* sight = CAIActionManager::Get().Find(handles[3])) {
    if (!sight->IsFinished()) sight->Finish(kFinishNormal);
  }
  CAISoldier* soldier = Soldier();
  if (soldier != nullptr && ((soldier->flag_a & kSoldierBusy) != 0 || soldier->IsPlayingActionKind4to7())) {
    if (CAIAction* path = FindSoldierPathAction(soldier)) path->Finish(kFinishInterrupted);
  }
  // Makes the next Update that gets past positioning refresh the threat list before it picks a
  // target, so the choice is not made from a list built for the old direction.
  state_flags |= kRetargetPending;
  // Clamped to -1..1, so the -1.5 mark that Setup understands has no special meaning here: it
  // becomes -1, the widest sector.
  request.sector_dot = sector_dot < -1.0f ? -1.0f : (sector_dot > 1.0f ? 1.0f : sector_dot);
  state = kWaitPosition;
  request.steadiness = std::isfinite(request.steadiness)
                           ? (request.steadiness < 0.0f ? 0.0f : (request.steadiness > 1.0f ? 1.0f : request.steadiness))
                           : 1.0f;
  RunSetup();
  return true;
}

// The order of the numbered steps carries the logic: endings come before positioning, positioning
// before the target, and the target before the state step that uses it. A step that finishes the
// action or changes `state` returns at once, so that the rest does not run on outdated choices.
bool CAISoldierFireAction::Update(float dt) {
  if (!CAIAction::Update(dt)) return false;
  Request& request = request_;
  CAISoldier* soldier = Soldier();
  if (soldier == nullptr) return true;
  const bool player = request.HasOption(Request::kPlayerOrder);
  // 2, 3.
  if (request.HasOption(Request::kFinishWhenEmpty) && AIFireOutOfAmmunition(soldier)) {
    Finish(kFinishNormal);
    return true;
  }
  // While an air strike is awaited the earlier shots do not end the action; the wait state
  // finishes it when its own timer runs out.
  if (request.HasOption(Request::kFinishAfterShot) && shots_fired > 0 && state != kWaitAirstrike) {
    Finish(kFinishNormal);
    return true;
  }
  // 4, 5.
  if (skip_frames > 0) {
    // Each skipped Update still passes the two finish tests above, but moves no timer and no
    // state.
    --skip_frames;
    return true;
  }
  const bool clip = soldier->IsPlayingActionKind4to7();
  // The cooldown stands still while an action clip plays, so the time between two shifts along the
  // edge counts only time in which he could have shifted.
  if (!clip && shift_cooldown > 0.0f) shift_cooldown -= dt;
  // 6.
  if (!CheckInPosition() && !request.HasOption(Request::kNoPositioning)) return true;
  // 7.
  if (player && request.HasOption(Request::kHoldFire)) {
    PostVO(soldier->GetLeaderRecord().strength > 0.25f ? kVOHoldFireStrong : kVOHoldFire, UnitId(owner_unit));
  }
  // 9.
  if ((state_flags & kLeanActive) != 0) UpdateLean();
  // 10.
  const bool mark = request.HasOption(Request::kMarkEngaged) && (soldier->state_word & CAISoldier::kStateEngaged) == 0;
  // A refresh with zero time brings the list up to date without ageing it by a frame. It must come
  // before FindBestTarget, which reads that list.
  if (mark || (state_flags & kRetargetPending) != 0) {
    soldier->threat_list.Update(0.0f, true, false);
    state_flags &= ~kRetargetPending;
  }
  // 11.
  Vector3 eye{request.stand_point.x, request.stand_point.y + kEyeHeight, request.stand_point.z};
  // Aims from the stand point's eye height. A soldier who fires without positioning while a clip
  // plays is not at that point, so his real eye and facing replace both values below.
  Vector3 aim = Unit(vec3::Sub(request.aim_point, eye));
  const float sector = player ? request.sector_dot : soldier->sight.fov_cosine;
  const bool no_positioning = request.HasOption(Request::kNoPositioning);
  if (no_positioning && clip) {
    eye = soldier->GetEyePosition();
    aim = soldier->GetFacing();
  }
  // 12.
  const Vector3* filter = no_positioning ? nullptr : &request.stand_point;
  CAIThreatEntry* entry = soldier->threat_list.FindBestTarget(sector, &aim, filter, true, false);
  // 13. A soldier that tracks its targets aims at its target's aim point.
  const CWeapon* held = soldier->GetCurrentWeapon();
  // Leaves out players' orders and mounted weapons, whose aim point stays as requested. Without a
  // target the soldier's own `aim_target` is used. A target inside the front cone leaves the aim
  // point unchanged. The direction is then computed again, because the aim point may have moved.
  if ((soldier->flag_b & kSoldierTracksTargets) != 0 && !player && (held == nullptr || !held->IsMounted())) {
    CAIActor* tracked = entry != nullptr ? entry->TargetActor() : nullptr;
    if (entry == nullptr) {
      request.aim_point = soldier->aim_target;
    } else if ((entry->flags & kThreatInFrontCone) == 0 && tracked != nullptr) {
      request.aim_point = tracked->GetAimPoint();
    }
    aim = Unit(vec3::Sub(request.aim_point, eye));
  }
  // 14.
  const bool clip_aim_before = (state_flags & kClipAim) != 0;
  // The flag is rewritten on each Update, which is why its former value was read just before. The
  // comparison of the two further down detects the moment the clip ends.
  if (no_positioning && clip) {
    state_flags |= kClipAim;
  } else {
    state_flags &= ~kClipAim;
  }
  if ((state_flags & kClipAim) != 0 && entry == nullptr) aim = soldier->GetFacing();
  soldier->AimAt(aim);
  // 15.
  Vector3 aim_point = request.aim_point;
  // The shot goes to the target's last known position unless one of these cases keeps it on the
  // requested point. A corner fire without a target and without a player's order uses neither, but
  // the first aim point saved in Setup.
  const bool at_point = (request.HasOption(Request::kFinishWhenEmpty) && !player) || entry == nullptr ||
                        request.HasOption(Request::kAimAtPoint);
  if (!at_point) aim_point = entry->last_known;
  if (request.kind == Request::kCorner && entry == nullptr && !player) aim_point = initial_target_point;
  // 16.
  if (mark && entry != nullptr) soldier->state_word |= CAISoldier::kStateEngaged;
  const bool leader_exception = IsLeaderException();
  const bool hold = IsHoldCondition();
  const bool was_held = (state_flags & kWasHeld) != 0;
  if (hold) {
    state_flags |= kWasHeld;
  } else {
    state_flags &= ~kWasHeld;
  }
  // True when no target entry was found. The tests on it in UpdateStates and UpdateFire depend on
  // this sense.
  const bool target_exposed = entry == nullptr;
  const bool fire_allowed = player || entry != nullptr || request.HasOption(Request::kAimAtPoint) ||
                            request.HasOption(Request::kFinishWhenEmpty);
  // 17.
  if (request.kind == Request::kCorner && state != kWaitPosition && request.HasOption(Request::kAllowEdgeShift) &&
      request.HasOption(Request::kStanding) && entry != nullptr && shift_cooldown <= 0.0f &&
      (soldier->flag_a & kSoldierBusy) == 0) {
    // Reached only while standing at a corner with a target, with the cooldown run out and the
    // soldier not busy. kWaitPosition is left out because he has not taken his place yet.
    ShiftAlongEdge(entry);
  }
  // 18.
  if (!request.HasOption(Request::kHoldFire) && !AIFireOutOfAmmunition(soldier) && state != kBeginCallout &&
      state != kCallout && state != kRecover && soldier->GetLeaderRecord().state != kCommandSuppressed) {
    ReactToThreats(dt, aim, sector, entry);
  }
  // 19.
  if (request.HasOption(Request::kFinishInPosition) && (state_flags & kInPosition) != 0 &&
      (soldier->flag_a & kSoldierBusy) == 0 &&
      (!no_positioning || (AIIsWithinReach(soldier->GetPosition(), request.stand_point, kInPlaceReach) && !clip))) {
    // Without positioning the flag alone is not enough: he must also be within 2.0 of the stand
    // point and free of an action clip.
    Finish(kFinishNormal);
    return true;
  }
  // 20.
  if (request.HasOption(Request::kAlerting) && state != kWaitAirstrike && soldier->IsAlertable()) {
    // Left out while a strike is awaited, because UpdateFire sets the alert state to 0 when it
    // calls the strike and this line would raise it again.
    soldier->voice.alert_state = kAlertFiring;
  }
  // 21.
  if (player) stagger_timer = 0.0f;
  // The previous frame's clip aim and hold for the states.
  if (clip_aim_before && (state_flags & kClipAim) == 0 && state == kFire &&
      !request.HasOption(Request::kFinishInPosition)) {
    // The clip that carried the aim has ended during the fire. From here the soldier positions
    // himself like others, and kBeginUp makes him choose a pose anew instead of firing from
    // whatever the clip left him in.
    request.options &= ~Request::kNoPositioning;
    state = kBeginUp;
    return true;
  }
  (void)was_held;
  if (state == kFire) {
    UpdateFire(dt, entry, aim_point, hold, leader_exception, target_exposed, fire_allowed);
  } else {
    UpdateStates(dt, entry, aim_point, hold, leader_exception, target_exposed, fire_allowed);
  }
  return true;
}

void CAISoldierFireAction::UpdateStates(float dt, CAIThreatEntry* entry, const Vector3& aim_point, bool hold,
                                        bool leader_exception, bool target_exposed, bool) {
  Request& request = request_;
  CAISoldier* soldier = Soldier();
  const bool player = request.HasOption(Request::kPlayerOrder);
  const bool idle = soldier->IsAnimationFrontIdle();
  const bool was_held = (state_flags & kWasHeld) != 0;
  (void)entry;
  // The usual way in is kWaitPosition, kBeginFire, kFire. From cover the circle is kBeginDuck,
  // kDuck, kUp, kBeginUp, kRaisePose, kBeginFire. The kBegin states run for one Update and load
  // the timers that the state after them counts down, so entering such a follower directly would
  // leave it with old times.
  switch (state) {
    case kWaitPosition:
      if (request.HasOption(Request::kRequirePosition) && (state_flags & kInPosition) == 0 &&
          !request.HasOption(Request::kNoPositioning))
        return;
      stagger_timer -= dt;
      if (stagger_timer <= 0.0f) state = kBeginFire;
      return;
    case kUp: {
      state_flags &= ~kReloadAtRecover;
      phase_timer -= dt;
      if (request.kind == Request::kExposed && !target_exposed && (state_flags & kClipAim) == 0 &&
          !soldier->HasUsableWeapon()) {
        // A zero timer and the lifted hold let the test below move on to kBeginUp in this same
        // Update, provided he has ammunition, is idle and is not held.
        phase_timer = 0.0f;
        request.options &= ~Request::kHoldFire;
      }
      if (AIFireOutOfAmmunition(soldier)) {
        const bool suppressed = soldier->GetLeaderRecord().state == kCommandSuppressed ||
                                (soldier->GetLeaderRecord().flags & kRecordSuppressionPending) != 0;
        // Without ammunition he stays in kUp and does not rise. He goes into pose 22 only when
        // suppressed or about to be, and the pose check keeps the change from being asked again on
        // each Update.
        if (suppressed && soldier->CharacterPose() != 22) soldier->RefreshMoveState(22, true);
        return;
      }
      if (hold && !was_held) {
        state = kBeginDuck;
        return;
      }
      if (phase_timer <= 0.0f && idle && !hold) {
        if (was_held) {
          state = kBeginRecover;
        } else if (!request.HasOption(Request::kHoldFire)) {
          state = kBeginUp;
        }
        return;
      }
      const int32_t pose = ChooseCoverPose(false, false);
      // In a pose that is neither 22 nor the one now right for this cover, he goes through the
      // duck states again to take the right one.
      const int32_t current = soldier->CharacterPose();
      if (current != 22 && current != pose) state = kBeginDuck;
      return;
    }
    case kBeginUp:
      stagger_timer = StaggerDelay();
      phase_timer = UpTime();
      burst_pause = 0.0f;
      state_flags &= ~kBurstSeen;
      state = kRaisePose;
      return;
    case kRaisePose: {
      stagger_timer -= dt;
      if (stagger_timer > 0.0f) return;
      desired_pose = ChooseFirePose(aim_point);
      if (!leader_exception && (AIFireOutOfAmmunition(soldier) || hold ||
                                (request.HasOption(Request::kHoldFire) && !player))) {
        state = kBeginDuck;
      }
      // The pose change is asked for as long as it has not arrived; firing begins only once the
      // pose is right and the animation idle.
      if (soldier->CharacterPose() != desired_pose) {
        soldier->RefreshMoveState(desired_pose, true);
      } else if (idle) {
        state = kBeginFire;
      }
      return;
    }
    case kBeginRecover:
      if (request.kind == Request::kCorner && !leader_exception && request.HasOption(Request::kStanding)) {
        Finish(kFinishNormal);
        return;
      }
      stagger_timer = StaggerDelay();
      phase_timer = CSideRelations::Get().rules.suppressed_recoverytime;
      burst_pause = 0.0f;
      state = kRecover;
      return;
    case kRecover:
      phase_timer -= dt;
      if (phase_timer <= 0.0f) state = kUp;
      return;
    case kBeginDuck:
      // Waits for the weapon's timer to stop, so that the duck does not begin in the middle of its
      // cycle.
      if (soldier->IsWeaponTimerRunning()) return;
      stagger_timer = StaggerDelay();
      // Loaded here but counted in kUp, not in kDuck: kDuck lasts as long as the pose change
      // takes, and the time spent down starts after it.
      phase_timer = DuckTime();
      burst_pause = 0.0f;
      state = kDuck;
      return;
    case kDuck: {
      if (CAITeam* team = soldier->GetTeam()) {
        VOEventPayload payload;
        payload.event = kVODuckTeam;
        payload.actor = team->name_hash;
        PostVOMessage(CVOManager::Get().GetListenerId(), CAIManager::Get().GetListenerId(), payload);
      }
      const int32_t pose = ChooseCoverPose(false, false);
      if (leader_exception) {
        // A leader, or a soldier alone, does not stay down under pending suppression. At a corner
        // he takes his position again first; elsewhere he rises at once.
        state = request.kind == Request::kCorner ? kReposition : kBeginUp;
        return;
      }
      if (soldier->CharacterPose() != pose && idle && !soldier->IsWalkingPath()) {
        if (request.kind == Request::kCorner && pose == 22) {
          // One draw decides for this duck: with a chance of 0.3 a draw of 0.2 sets the flag and
          // 0.5 clears it. It is drawn before DuckAtCorner so that the call finds it settled, and
          // kUp clears it again.
          const float draw = CGameRandom::Get().Generator(2).NextFloat();
          if (draw < CAITuning::Get().Float(kAITuningRecoveryReloadChance)) {
            state_flags |= kReloadAtRecover;
          } else {
            state_flags &= ~kReloadAtRecover;
          }
          DuckAtCorner();
        } else {
          soldier->RefreshMoveState(pose, true);
        }
        return;
      }
      if (idle) state = kUp;
      return;
    }
    case kBeginFire:
      // Only a plain fire picks its pose here. Corner and exposed fires come through kRaisePose,
      // which has already waited for the pose.
      if (request.kind == Request::kPlain && !request.HasOption(Request::kNoPositioning) &&
          !soldier->IsPlayingActionKind4to7()) {
        desired_pose = ChooseFirePose(aim_point);
        if (soldier->CharacterPose() != desired_pose) soldier->RefreshMoveState(desired_pose, true);
      }
      stagger_timer = StaggerDelay();
      phase_timer = UpTime();
      // The full duration is loaded each time this state is passed, so a fire that ducks and rises
      // again starts its time limit anew.
      fire_time_left = request.fire_duration;
      state_flags &= ~kBurstSeen;
      soldier->flag_a |= kSoldierFiring;
      state = kFire;
      if (request.kind == Request::kCorner && request.corner_cell != nullptr) {
        // Moves the cover offset half the segment direction to the chosen side: along (1, 0, 0) it
        // is (0.5, 0, 0) with kEdgeSide and (-0.5, 0, 0) without. Finish sets it back to zero.
        const Vector3 along = SegmentDirection(request.corner_cell);
        const float sign = request.HasOption(Request::kEdgeSide) ? 0.5f : -0.5f;
        soldier->cover_offset = Vector3{sign * along.x, sign * along.y, sign * along.z};
      }
      return;
    case kWaitAirstrike:
      phase_timer -= dt;
      if (phase_timer <= 0.0f) Finish(kFinishNormal);
      return;
    case kReposition:
      // The position flag is cleared after the new move is asked for, so that kWaitReposition
      // waits for this arrival and not for the previous one.
      Reposition();
      state_flags &= ~kInPosition;
      state = kWaitReposition;
      return;
    case kWaitReposition:
      if ((state_flags & kInPosition) != 0 && idle) state = kBeginUp;
      return;
    case kBeginCallout:
      callout_timer = StaggerDelay() + 5.0f;
      state = kCallout;
      return;
    case kCallout:
      callout_timer -= dt;
      // Running out of time only loads the timer again. The state is left for kBeginFire when
      // UpdateCallouts has emptied the list.
      if (callout_timer <= 0.0f) {
        state = kBeginCallout;
        return;
      }
      UpdateCallouts();
      if (callouts.IsEmpty()) {
        state = kBeginFire;
      } else {
        PostVO(kVOCallout, UnitId(owner_unit));
      }
      return;
    default:
      return;
  }
}

void CAISoldierFireAction::UpdateFire(float dt, CAIThreatEntry* entry, const Vector3& aim_point, bool hold,
                                      bool leader_exception, bool target_exposed, bool fire_allowed) {
  Request& request = request_;
  CAISoldier* soldier = Soldier();
  CSoldier* character = CharacterOfSoldier(soldier);
  const bool player = request.HasOption(Request::kPlayerOrder);
  const bool clip_aim = (state_flags & kClipAim) != 0;
  const bool idle = soldier->IsAnimationFrontIdle();
  // 1.
  stagger_timer -= dt;
  // The phase timer below does not run until the stagger is over, so the stagger does not shorten
  // the time he stays up.
  if (stagger_timer > 0.0f) return;
  phase_timer -= dt;
  // 2.
  if (!soldier->IsPlayingActionKind4to7() && (soldier->flag_a & kSoldierBusy) == 0 &&
      !request.HasOption(Request::kNoPositioning)) {
    // The direction is flattened, so the body turns about the vertical axis only. He turns when
    // idle or while the weapon's timer runs, not during another animation.
    if (idle || soldier->IsWeaponTimerRunning()) {
      soldier->TurnToDirection(FlatUnit(vec3::Sub(request.aim_point, soldier->GetBodyPosition())));
    }
  }
  // 4.
  if (request.kind == Request::kExposed && request.HasOption(Request::kHoldFire) && !clip_aim && !player &&
      !leader_exception) {
    state = kBeginDuck;
    return;
  }
  // 6.
  if (request.kind != Request::kPlain && !clip_aim) {
    // A plain fire has no cover to duck behind and skips this whole block; so does a soldier whose
    // clip directs his aim.
    if (AIFireOutOfAmmunition(soldier) || hold) {
      state = kBeginDuck;
      return;
    }
    const CAILeaderRecord& record = soldier->GetLeaderRecord();
    // He also ducks when his time up is over and no target was found while the threat list still
    // names a current one, but only if he is suppressed or engaged at level 1 or more. A player's
    // order keeps him up.
    if (target_exposed && !player && phase_timer <= 0.0f && soldier->threat_list.GetCurrentTargetActor() != nullptr &&
        (record.state == kCommandSuppressed || (record.state == kCommandEngaged && record.engaged_level >= 1))) {
      state = kBeginDuck;
      return;
    }
  }
  // 8.
  if (fire_time_left > 0.0f) {
    // Reached only for a time above 0, so a request with a fire duration of 0 has no time limit.
    fire_time_left -= dt;
    if (fire_time_left <= 0.0f) Finish(kFinishNormal);
  }
  // 9.
  if (request.HasOption(Request::kFinishWhenNoTarget) && entry == nullptr &&
      soldier->threat_list.GetPrimaryTarget() == nullptr) {
    Finish(kFinishNormal);
    return;
  }
  // 10.
  if (request.kind == Request::kCorner) {
    // Poses 4 to 7 are left alone. From any other pose the wanted one is 1 when standing and 3
    // otherwise, and a mismatch sends him through kBeginUp to take it properly.
    const int32_t pose = soldier->CharacterPose();
    if (pose < 4 || pose > 7) {
      desired_pose = soldier->IsCharacterStanding() ? 1 : 3;
      if (!clip_aim && pose != desired_pose) {
        state = kBeginUp;
        return;
      }
    }
  }
  // 11.
  const int32_t pose_now = soldier->CharacterPose();
  // In poses 14 to 17 the wish to keep the pose is dropped before kBeginFire, where a plain fire
  // then chooses a new one.
  if (pose_now >= 14 && pose_now <= 17 && !clip_aim) {
    request.options &= ~Request::kKeepPose;
    state = kBeginFire;
    return;
  }
  // 12. The look along the line from the body to the aim point.
  const Vector3 look = Unit(vec3::Sub(aim_point, soldier->GetBodyPosition()));
  soldier->view_direction = look;
  // 13.
  if (pause_timer > 0.0f) {
    pause_timer -= dt;
    if (pause_timer < 0.0f) pause_timer = 0.0f;
    return;
  }
  // 15. Reload.
  CWeapon* weapon = soldier->GetCurrentWeapon();
  // Reloads only from an idle animation with an empty magazine. A soldier without a team needs no
  // pool; with a team, the pool must exist, the kind must lie in 0..17 and rounds must be left. If
  // the character cannot start the reload, the step falls through to the rest of the method.
  if (weapon != nullptr && weapon->record != nullptr && weapon->magazineCount <= 0 && idle) {
    CAITeam* team = soldier->GetTeam();
    CAmmoPool* pool = team != nullptr ? team->GetAmmoPool() : nullptr;
    const int kind = weapon->record->bulletAmmoKind;
    const bool has_rounds = team == nullptr || (pool != nullptr && kind >= 0 && kind <= 17 && pool->GetCount(kind) > 0);
    if (has_rounds && !weapon->IsBurstRunning()) {
      soldier->reload_timer = CAITuning::Get().Float(kAITuningTacticalReloadTime);
      CSoldier* character = soldier->SoldierCharacter();
      if (character != nullptr && character->StartReload()) {
        LOG_DEBUG("ai", "soldier fire: unit %u reloads", UnitId(owner_unit));
        if (request.HasOption(Request::kFinishOnReload)) {
          Finish(kFinishNormal);
          return;
        }
        return;
      }
    }
  }
  // 16.
  UpdateCallouts();
  // Callouts interrupt the fire before a shot is tried. A player's order goes on regardless.
  if (!player && !callouts.IsEmpty()) {
    state = kBeginCallout;
    return;
  }
  // 17.
  const bool aiming_pose = soldier->CharacterPose() != 22;
  if (aiming_pose && (state_flags & kInPosition) != 0 &&
      (!request.HasOption(Request::kHoldFire) || leader_exception) && fire_allowed && weapon != nullptr &&
      character != nullptr) {
    const Vector3 muzzle = soldier->GetEyePosition();
    bool shoot = true;
    // Chooses the test for a clear shot. A player's order without a target needs none, fire at a
    // fixed point tests the line to that point, and otherwise the target's own line of sight is
    // tested from the eye. With no target and no such option the answer is no. With `single_shot`
    // at 1 the test is skipped.
    if (request.single_shot != 1) {
      if (player && entry == nullptr) {
        shoot = true;
      } else if (request.HasOption(Request::kFinishWhenEmpty) || request.HasOption(Request::kAimAtPoint) ||
                 request.fire_mode == 2) {
        shoot = soldier->HasLineOfFire(aim_point);
      } else if (entry != nullptr) {
        shoot = entry->TestLineOfSight(muzzle, true);
      } else {
        shoot = false;
      }
    }
    // The pose must be settled: no pose change on the way, no action clip.
    if (shoot && (character->PendingPose() >= 0 || soldier->IsPlayingActionKind4to7())) shoot = false;
    if (!shoot) {
      LOG_DEBUG("ai", "soldier fire: unit %u holds its shot (no line of fire or pose not settled)", UnitId(owner_unit));
      // A blocked corner fire goes back to kBeginUp to try its pose again, unless he is held down
      // or a clip directs his aim.
      if (request.kind == Request::kCorner && !hold && !clip_aim) state = kBeginUp;
    } else {
      // The weapon must point along the look before a burst.
      // The weapon points where the body faces.
      const Vector3 weapon_aim{std::sin(character->Heading()), 0.0f, std::cos(character->Heading())};
      // Heading 0 points along +z and a quarter turn along +x. When the body is not yet round,
      // this Update ends without a shot and the turning step above goes on with it next time. A
      // `single_shot` of 1 does not wait for the turn.
      if (request.single_shot != 1 && !AIFireAimAllows(look, weapon_aim)) {
        LOG_DEBUG("ai", "soldier fire: unit %u turns its weapon to the target", UnitId(owner_unit));
        return;
      }
      CAIActor* target_actor = entry != nullptr ? entry->TargetActor() : nullptr;
      if (target_actor != nullptr) target_actor->NotifyFiredAt(aim_point, soldier);
      // A player's soldier with a designator and strikes to call fires no
      // round: a steady aim calls the strike on the aim point instead.
      const bool designates = player && !request.HasOption(Request::kFinishWhenEmpty) && weapon->record != nullptr &&
                              weapon->record->hasLaser != 0 &&
                              CAirstrike::Get().GetAllowance(CAirstrike::AllowanceKeyOf(owner_unit)) > 0;
      // Settles a player's order before the round is fired: ResolvePlayerShot decides the kill, or
      // the designating soldier asks for a strike. The strike needs a steadiness of exactly 1;
      // below that nothing is fired and the next Update tries again.
      if (player && !request.HasOption(Request::kFinishWhenEmpty) && request.single_shot == 0) {
        if (!designates) {
          ResolvePlayerShot(entry);
        } else if (request.steadiness == 1.0f) {
          if (CAirstrike::Get().Request(request.aim_point, owner_unit)) {
            // Gives the strike 5 seconds in kWaitAirstrike before the action finishes. A strike
            // that is refused ends the action right away.
            phase_timer = 5.0f;
            state = kWaitAirstrike;
            soldier->voice.alert_state = 0;
            LOG_DEBUG("ai", "soldier fire: unit %u calls a strike on (%.2f, %.2f, %.2f)", UnitId(owner_unit),
                      request.aim_point.x, request.aim_point.y, request.aim_point.z);
            return;
          }
          Finish(kFinishNormal);
        }
      }
      if (request.single_shot == 1) weapon->spread = AIPlayerShotSpread(request.steadiness);
      const bool fired =
          !designates && character->FireAt(aim_point, target_actor != nullptr ? target_actor->GetUnit() : nullptr);
      if (fired) {
        if (player && !request.HasOption(Request::kFinishWhenEmpty)) CountPlayerShot(soldier, kStatShotsFired);
        ++shots_fired;
        soldier->GetLeaderRecord().OnShotFired();
        LOG_DEBUG("ai", "soldier fire: unit %u shot %d at (%.2f, %.2f, %.2f)", UnitId(owner_unit), shots_fired,
                  aim_point.x, aim_point.y, aim_point.z);
        // One round per player's order: the hold set here stops the fire condition above on the
        // next Update, apart from the leader exception.
        if (player && !request.HasOption(Request::kFinishWhenEmpty)) request.options |= Request::kHoldFire;
        if (request.single_shot == 1 && !player) {
          Finish(kFinishNormal);
          return;
        }
        // A count of 0 means no limit. With 3, the third round brings it to 0 and finishes the
        // action; the test lies inside the fired branch, so a failed shot does not count.
        if (request.shots_left > 0) {
          --request.shots_left;
          if (request.shots_left == 0) {
            Finish(kFinishNormal);
            return;
          }
        }
      }
    }
  }
  // 18.
  const bool seen = entry != nullptr && (entry->flags & (kThreatLost | kThreatHidden)) == 0;
  // Catches the moment a seen target gets lost or hidden. The pause is 0.5 plus a random draw, so
  // a draw of 0.3 gives 0.8. Clearing the flag keeps the pause from being drawn again until the
  // target has been seen once more.
  if ((state_flags & kBurstSeen) != 0 && entry != nullptr && !seen) {
    burst_pause = 0.5f + CGameRandom::Get().Generator(2).NextFloat();
    state_flags &= ~kBurstSeen;
  }
  if (burst_pause > 0.0f) burst_pause -= dt;
  if (seen) state_flags |= kBurstSeen;
  // 19.
  if (request.kind == Request::kCorner && !clip_aim) {
    // The corner fire stays in kFire only as long as the line to the target's last known position
    // is open; otherwise he rises anew, unless held.
    if (entry != nullptr && soldier->HasLineOfFire(entry->last_known)) return;
    if (!hold) state = kBeginUp;
  }
}

void CAISoldierFireAction::ResolvePlayerShot(CAIThreatEntry* entry) {
  // A lost or hidden target, or one that is not a soldier, brings neither a kill nor a report of a
  // miss. The round itself is still fired and counted by UpdateFire.
  if (entry == nullptr || (entry->flags & (kThreatLost | kThreatHidden)) != 0) return;
  CAIActor* target = entry->TargetActor();
  if (target == nullptr || target->AsSoldier() == nullptr) return;
  CAISoldier* shooter = Soldier();
  const CSideRelations& rules = CSideRelations::Get();
  if (rules.IsKillingShot(target, shooter, request_.steadiness)) {
    auto* victim = static_cast<CAISoldier*>(target);
    // The kill is set directly as the victim's lethal wound level and does not wait for the round
    // to hit. The shooter's unit goes along as the cause, or null without a shooter.
    victim->SetHealthState(rules.GetLethalWoundLevel(victim), shooter != nullptr ? shooter->GetUnit() : nullptr,
                           false, 1);
    CountPlayerShot(shooter, kStatKills);
    PostVO(kVOTakedown, UnitId(owner_unit));
    LOG_DEBUG("ai", "soldier fire: unit %u takes its target down (report %08X)", UnitId(owner_unit),
              kVOTakedown);
  } else {
    PostVO(kVOTakedownMissed, UnitId(owner_unit));
    LOG_DEBUG("ai", "soldier fire: unit %u misses its takedown (report %08X)", UnitId(owner_unit),
              kVOTakedownMissed);
  }
}

// Switching on needs a weapon with a laser and a strike allowance above 0. Switching off returns
// true only when the laser was on, which tells Finish that there was a designation to end.
bool CAISoldierFireAction::SwitchDesignator(CAISoldier* soldier, bool on) {
  CWeapon* weapon = soldier->GetCurrentWeapon();
  if (weapon == nullptr || weapon->laserEffect == nullptr) return false;
  if (on) {
    CAirstrike& airstrike = CAirstrike::Get();
    if (airstrike.GetAllowance(CAirstrike::AllowanceKeyOf(owner_unit)) <= 0) return false;
    weapon->SetLaserOn(true);
    LOG_DEBUG("ai", "soldier fire: unit %u designates with its laser", UnitId(owner_unit));
    return true;
  }
  if (!weapon->IsLaserOn()) return false;
  weapon->SetLaserOn(false);
  return true;
}

// A false result means the action goes on and the finish must be asked again. This happens while a
// player's burst is still running, and while the soldier has an attachment of kind 10. The
// handover to the end-fire action comes before that last test and is not held up by it.
bool CAISoldierFireAction::Finish(int result) {
  Request& request = request_;
  CAISoldier* soldier = Soldier();
  // Without a soldier, or once finished, there is nothing to restore. The first result recorded is
  // kept.
  if (soldier == nullptr || IsFinished()) {
    if (finish_result < 0) finish_result = result;
    return CAIAction::Finish(result);
  }
  const bool player = request.HasOption(Request::kPlayerOrder);
  // 1 to 5 run once, however often the finish is asked.
  const int32_t entry_pose = soldier->CharacterPose();
  // Guards the undoing steps, because a finish refused further down comes here again. Without it
  // the radio report could start twice and the members' strength would be evened out repeatedly.
  if (!finish_reset_done_) {
    finish_reset_done_ = true;
    // 1. The designation ends: the laser goes off, and with no strike on
    // its way the radio says no target was registered.
    if (SwitchDesignator(soldier, false) && !CAirstrike::Get().HasRegisteredTarget()) {
      CCinematicManager::Get().StartCinematic(new CCinematicRequest(
          soldier->core, CAirstrike::kTargetNotRegisteredReport, false, true, false, false, false, false, false, false,
          false, false, -1.0f, false, 0, false));
      LOG_DEBUG("ai", "soldier fire: unit %u ends its designation with no target registered", UnitId(owner_unit));
    }
    soldier->cover_offset = Vector3{0.0f, 0.0f, 0.0f};
    soldier->protection_depth = 0.0f;
    // Restores the corner bit as Start found it, so a soldier who stood at the corner before the
    // fire still counts as standing there.
    if ((state_flags & kSavedFlag3) != 0) {
      soldier->state_word |= CAISoldier::kStateStandsAtCorner;
    } else {
      soldier->state_word &= ~CAISoldier::kStateStandsAtCorner;
    }
    const float scan = CAITuning::Get().Float(kAITuningScanningMaxScanAngle);
    soldier->action_floats[0] = scan;
    soldier->action_floats[1] = 2.0f * 3.14159265f - scan;
    soldier->state_word &= ~(CAISoldier::kStateFireMark | CAISoldier::kStateEngaged);
    soldier->flag_a &= ~uint32_t{kSoldierFiring | kSoldierHoldsAim};
    if (player) soldier->GetLeaderRecord().EqualizeMemberStrength();
    // Tracking stays on only after a normal finish with another fire action still at work, since
    // that one relies on the same flag. Any other result ends it.
    if (result != kFinishNormal || FindOtherFireAction(soldier, this) == nullptr)
      soldier->flag_b &= ~kSoldierTracksTargets;
    if (player || request.HasOption(Request::kFinishWhenNoTarget)) {
      soldier->flag_a &= ~uint32_t{kSoldierNoSelfPreservation};
      soldier->flag_a |= kSoldierSelfPreservationAllowed;
    }
  }
  // 6.
  if (player && result == kFinishNormal) {
    // The burst of a player's order is allowed to run out first. Other results than a normal
    // finish do not wait for it.
    const CWeapon* weapon = soldier->GetCurrentWeapon();
    if (weapon != nullptr && weapon->IsFiringBurst()) return false;
  }
  // 9, 10.
  if (entry_pose == 22) soldier->RefreshMoveState(2, true);
  if (request.HasOption(Request::kNoPositioning)) {
    SetAIFireOrderFlag(soldier, true);
  } else {
    SetAIFireOrderFlag(soldier, false);
  }
  // 11. A fire that ends in position when asked to hand over leaves the
  // soldier's way back from the stance to the end-fire action.
  if (result == kFinishHandOver && request.HasOption(Request::kQueueEndFire) && (state_flags & kInPosition) != 0) {
    // The request takes its data from the soldier while this action is still in place. The channel
    // is also read before the finish, so that the new action can be added to the same one, after
    // this action has ended. The handle is looked up again for the no-cancel flag because adding
    // it may have failed.
    CAISoldierEndFireActionRequest end(soldier);
    const CAIActionHandle handle = CAISoldierEndFireAction::Queue(end);
    const int channel = soldier->GetActionChannel(this);
    finish_result = result;
    CAIAction::Finish(result);
    soldier->AddAction(handle, channel, this, true);
    if (CAIAction* step_back = CAIActionManager::Get().Find(handle)) step_back->flags |= kActionNoCancel;
    LOG_DEBUG("ai", "soldier fire: unit %u hands over to its end of fire", UnitId(owner_unit));
    return true;
  }
  // 12.
  if (soldier->HasAttachmentKind10()) return false;
  if (player) soldier->TurnToDirection(setup_look);
  LOG_DEBUG("ai", "soldier fire: unit %u ends after %d shots", UnitId(owner_unit), shots_fired);
  finish_result = result;
  return CAIAction::Finish(result);
}

// Passes 2 and 3 write and read the callout units as references, passes 4 and 5 the plain fields;
// the point list takes part in every pass. Writing and reading must keep the same order and
// widths, so a new field belongs at the same place in both.
bool CAISoldierFireAction::SerializeOwn(CBitStream& stream, int pass) {
  if (!SerializePointList(points, stream, pass)) return false;
  switch (pass) {
    case 2: {
      const uint32_t count = static_cast<uint32_t>(callouts.Count());
      // The count has 16 bits, and the loop below stops at the same 65535, so the number of
      // references written matches the count.
      stream.WriteBits(count > 0xFFFF ? 0xFFFF : count, 16);
      uint32_t written = 0;
      for (CGameObject* unit : callouts) {
        if (written++ >= 0xFFFF) break;
        WriteObjectRef(stream, unit);
      }
      return true;
    }
    case 3: {
      callouts.Clear();
      if (StreamBitsLeft(stream) < 16) return false;
      const uint32_t count = stream.ReadBits(16);
      for (uint32_t i = 0; i < count; ++i) {
        if (StreamBitsLeft(stream) < 1) return false;
        CGameObject* unit = ReadObjectRefAs<CGameObject>(stream);
        // A reference that resolves to no unit is dropped, so the list can come back shorter than
        // the count.
        if (unit != nullptr) callouts.PushBack(unit);
      }
      return true;
    }
    case 4: {
      // The handles are written in the order 0, 2, 3, 1, and pass 5 uses the same table. Changing
      // one alone would swap the child actions after loading.
      static constexpr int kOrder[4] = {0, 2, 3, 1};
      for (int i : kOrder) handles[i].Serialize(stream, 4);
      stream.WriteBits(static_cast<uint32_t>(skip_frames), 32);
      stream.WriteFloat(stagger_timer);
      stream.WriteFloat(pause_timer);
      stream.WriteFloat(fire_time_left);
      stream.WriteFloat(shift_cooldown);
      stream.WriteBits(static_cast<uint32_t>(setup_pose), 32);
      WritePoint(stream, setup_look);
      WritePoint(stream, edge_direction);
      WritePoint(stream, initial_target_point);
      for (const Vector3& p : probe) WritePoint(stream, p);
      stream.WriteBits(static_cast<uint32_t>(state), 32);
      stream.WriteFloat(phase_timer);
      stream.WriteFloat(burst_pause);
      WritePoint(stream, start_position);
      WritePoint(stream, start_direction);
      stream.WriteBits(static_cast<uint32_t>(start_pose), 32);
      stream.WriteBits(static_cast<uint32_t>(desired_pose), 32);
      stream.WriteBits(static_cast<uint32_t>(shots_fired), 32);
      stream.WriteFloat(reserved);
      stream.WriteFloat(callout_timer);
      stream.WriteBits(state_flags, 32);
      return true;
    }
    case 5: {
      constexpr uint32_t kBits = 8 * 32 + 5 * 32 + 32 + 3 * 96 + 4 * 96 + 3 * 32 + 2 * 96 + 6 * 32 + 32;
      if (StreamBitsLeft(stream) < kBits) return false;
      static constexpr int kOrder[4] = {0, 2, 3, 1};
      // Everything is read into locals and checked before the first member is assigned. A refused
      // stream therefore leaves these fields as they were instead of half replaced.
      CAIActionHandle read[4];
      for (int i : kOrder) read[i].Serialize(stream, 5);
      for (const CAIActionHandle& handle : read) {
        // Slot -1 is accepted; anything below it or beyond the manager's slots is refused.
        if (handle.slot < -1 || handle.slot >= CAIActionManager::kSlots) return false;
      }
      const int32_t frames = static_cast<int32_t>(stream.ReadBits(32));
      float timers[4];
      for (float& t : timers) t = stream.ReadFloat();
      const int32_t pose = static_cast<int32_t>(stream.ReadBits(32));
      const Vector3 look = ReadPoint(stream);
      const Vector3 edge = ReadPoint(stream);
      const Vector3 initial = ReadPoint(stream);
      Vector3 probes[4];
      for (Vector3& p : probes) p = ReadPoint(stream);
      const int32_t read_state = static_cast<int32_t>(stream.ReadBits(32));
      const float phase = stream.ReadFloat();
      const float pause = stream.ReadFloat();
      const Vector3 position = ReadPoint(stream);
      const Vector3 direction = ReadPoint(stream);
      const int32_t first_pose = static_cast<int32_t>(stream.ReadBits(32));
      const int32_t wanted = static_cast<int32_t>(stream.ReadBits(32));
      const int32_t fired = static_cast<int32_t>(stream.ReadBits(32));
      const float spare = stream.ReadFloat();
      const float callout = stream.ReadFloat();
      const uint32_t bits = stream.ReadBits(32);
      for (float t : timers) {
        if (!std::isfinite(t)) return false;
      }
      if (!std::isfinite(phase) || !std::isfinite(pause) || !std::isfinite(callout) || !std::isfinite(spare))
        return false;
      // The state must be one of 0 to kCallout, since both Update steps branch on it, and a flag
      // outside the known bits refuses the stream. A new state after kCallout or a new flag has to
      // be let in here as well.
      if (frames < 0 || read_state < 0 || read_state > kCallout || fired < 0 || (bits & ~kStateFlagBits) != 0)
        return false;
      if (wanted < 0 || wanted > 41 || pose < 0 || pose > 41) return false;
      for (int i = 0; i < 4; ++i) handles[i] = read[i];
      skip_frames = frames;
      stagger_timer = timers[0];
      pause_timer = timers[1];
      fire_time_left = timers[2];
      shift_cooldown = timers[3];
      setup_pose = pose;
      setup_look = look;
      edge_direction = edge;
      initial_target_point = initial;
      for (int i = 0; i < 4; ++i) probe[i] = probes[i];
      state = read_state;
      phase_timer = phase;
      burst_pause = pause;
      start_position = position;
      start_direction = direction;
      start_pose = first_pose;
      desired_pose = wanted;
      shots_fired = fired;
      reserved = spare;
      callout_timer = callout;
      state_flags = bits;
      return true;
    }
    default:
      return true;
  }
}
