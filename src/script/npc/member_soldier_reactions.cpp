// The member soldier's reactions between decisions: what he does when he is
// flanked, a grenade lands near him, an enemy comes close, he must keep
// moving or search, he goes down or falls back. Each reaction ends by arming
// the callbacks that follow it.
#include <cstdio>

#include "ai/actions/ai_action_manager.h"
#include "ai/actions/soldier_action_requests.h"
#include "ai/actions/soldier_path_action.h"
#include "ai/actions/soldier_take_cover_action.h"
#include "ai/ai_actor.h"
#include "ai/ai_soldier.h"
#include "characters/human.h"
#include "core/debug/log.h"
#include "core/math/vector3_arith.h"
#include "core/time/game_random.h"
#include "rules/cover_evaluation.h"
#include "rules/side_relations.h"
#include "script/action_trigger.h"
#include "script/down_triggers.h"
#include "script/gunfire_triggers.h"
#include "script/logical_expressions.h"
#include "script/npc/group_manager.h"
#include "script/npc/member_soldier.h"
#include "script/npc/script_fire_requests.h"
#include "script/script_callback.h"
#include "script/script_manager.h"
#include "script/sight_triggers.h"
#include "script/timer_trigger.h"
#include "script/unit_state_triggers.h"
#include "script/waypoint_path.h"
#include "world/ammo_pool.h"
#include "world/core.h"

// Turns fired triggers into the soldier's next move. Each callback first checks that he is able to
// react, then passes control to a handler, which takes cover, searches, fires or throws a grenade.
// The trigger fields are set when a callback is armed and read again in its handler to learn who
// or what set it off. Handlers cancel his script entries before arming new ones; the other order
// would remove what was just armed. A reaction that arms nothing ends the chain.
SCRIPT_MEMBER_CALLBACK(CMemberSoldier, OnFlanked);
SCRIPT_MEMBER_CALLBACK(CMemberSoldier, OnGrenadeDetected);
SCRIPT_MEMBER_CALLBACK(CMemberSoldier, OnEnemyClose);
SCRIPT_MEMBER_CALLBACK(CMemberSoldier, OnKeepMoving);
SCRIPT_MEMBER_CALLBACK(CMemberSoldier, OnMoveToSearchArea);
SCRIPT_MEMBER_CALLBACK(CMemberSoldier, OnDown);
SCRIPT_MEMBER_CALLBACK(CMemberSoldier, OnFallback);
SCRIPT_MEMBER_CALLBACK(CMemberSoldier, OnDeathImminent);
SCRIPT_MEMBER_CALLBACK(CMemberSoldier, OnHACK);

namespace {

// Whether a reaction may run: the soldier has an AI actor that is up.
bool MayReact(const CMemberSoldier& member) {
  // Handlers rely on this check: HandleFlanked, for one, uses the actor without testing it again.
  // When it fails, the handler does not run and so arms nothing.
  const CAIActor* actor = member.GetActor();
  return actor != nullptr && !actor->IsIncapacitated();
}

double ReactionLogValue(float value) { return static_cast<double>(value); }

// The member's AI soldier (the actor as a soldier), or null.
CAISoldier* AISoldierOf(const CMemberSoldier& member) { return static_cast<CAISoldier*>(member.Soldier()); }

}  // namespace

// The soldier walks to the path's point, facing the point's direction
// there (a run, as the scripts' waypoint moves).
void CMemberSoldier::WalkToWaypoint(const CWaypointPath& path, int32_t index) {
  CAIActor* actor = GetActor();
  // A bad index returns before the cancel, so his current actions go on undisturbed.
  if (actor == nullptr || index < 0 || index >= path.WaypointCount()) return;
  const CWaypoint& point = path.waypoints[static_cast<size_t>(index)];
  actor->CancelActions(true, nullptr, false, 0, 1);
  // The height part of the direction is dropped, so he faces level whatever the waypoint's slope.
  const Vector3 facing{point.direction.x, 0.0f, point.direction.z};
  CAISoldierPathActionRequest walk(actor, point.position, facing, 1, 0, 0, nullptr, nullptr, 0, 0, 0, 0, 0, 0,
                                   nullptr, 0.0f);
  const CAIActionHandle handle = CAISoldierPathAction::Queue(walk);
  if (!handle.IsNone()) actor->AddAction(handle, kChannelKindCode, nullptr, false);
}

// --- The callbacks ---

bool CMemberSoldier::OnFlanked() { return MayReact(*this) && HandleFlanked(); }
bool CMemberSoldier::OnGrenadeDetected() { return MayReact(*this) && HandleGrenadeDetected(); }
bool CMemberSoldier::OnEnemyClose() { return MayReact(*this) && HandleEnemyClose(); }
// Shares its handler with OnDeathImminent. The flag reaches TakeCover as its guts check, so here a
// place beyond his guts is refused.
bool CMemberSoldier::OnKeepMoving() { return MayReact(*this) && HandleKeepMoving(true); }
bool CMemberSoldier::OnMoveToSearchArea() { return MayReact(*this) && HandleMoveToSearchArea(); }
bool CMemberSoldier::OnDown() { return MayReact(*this) && HandleDown(); }
bool CMemberSoldier::OnFallback() { return MayReact(*this) && HandleFallback(); }
// With death imminent the guts check is off, and he may take cover farther away than he would
// otherwise dare.
bool CMemberSoldier::OnDeathImminent() { return MayReact(*this) && HandleKeepMoving(false); }

// --- Arming ---

void CMemberSoldier::ArmDown() {
  down_trigger_ = CDownTrigger::CreateForCore(GetUnit());
  ScheduleCallback(kOnDownCallback, down_trigger_, 0.0f);
}

// The trigger is kept in a field because HandleEnemyClose asks it which unit came close.
void CMemberSoldier::ArmEnemyClose() {
  enemy_close_trigger_ = CLDRTrigger::CreateAny(GetUnit(), CLDRTrigger::kSkipFriendly);
  ScheduleCallback(kOnEnemyCloseCallback, enemy_close_trigger_, 0.0f);
}

// Not part of Rearm: only HandleKeepMoving arms this here, after Rearm has run. HandleFlanked
// reads the flanker back from the field.
void CMemberSoldier::ArmFlanked() {
  flanked_trigger_ = CFlankedTrigger::Create(GetUnit());
  ScheduleCallback(kOnFlankedCallback, flanked_trigger_, flanked_delay_);
}

// Unlike ArmIdle, this waits on a timer trigger, giving a longer pause, such as the 5 seconds
// after firing, before he decides again.
void CMemberSoldier::ArmIdleTimer(float seconds) {
  ScheduleCallback(kOnIdleCallback, CTimerTrigger::Create(seconds, false, true, false), 0.0f);
}

// The common ending of most handlers. The cancel comes first because it drops all of his entries,
// so any extra callback must be armed after this call.
void CMemberSoldier::Rearm() {
  CScriptManager::Get().CancelEntriesFor(this);
  ArmIdle(0.5f);
  ArmDown();
  ArmEnemyClose();
}

void CMemberSoldier::StopActions() {
  if (CAIActor* actor = GetActor()) actor->CancelActions(true, nullptr, false, 0, 1);
}

// Fires from his eye position at a fixed point, so the shot does not follow a target that moves.
// Does nothing when he has no AI soldier.
void CMemberSoldier::FireAt(const Vector3& point) {
  CAIActor* actor = Soldier();
  if (actor == nullptr) return;
  QueueScriptFire(actor, actor->GetEyePosition(), point, ScriptFireForm::kPoint, -1);
}

// Spreads the delay from 1 up to 5 for a draw between 0 and 1, so soldiers near the same grenade
// do not all decide again together. A draw of 0.25 gives 2.
float CMemberSoldier::DrawGrenadeRearmDelay() {
  const float u = CGameRandom::Get().Generator(CGameRandom::kScripts).NextFloat();
  return 1.0f + 4.0f * u;
}

// This is no mere query: a true result means that one grenade has already left the pool.
bool CMemberSoldier::TakeGrenade(CAmmoPool* pool) {
  return pool != nullptr && pool->Consume(CAmmoPool::kFragGrenades, 1);
}

// True means that a grenade was spent, not that one was thrown. The grenade is taken before the
// check on his kind, so a soldier who may not throw still draws on the squad's pool.
bool CMemberSoldier::ThrowGrenadeAt(const Vector3& target) {
  CAISoldier* actor = AISoldierOf(*this);
  const CHuman* character = actor != nullptr ? actor->Character() : nullptr;
  // Each link can be missing, and a missing one leaves the pool null, which TakeGrenade treats as
  // having none.
  CAmmoPool* pool = character != nullptr ? character->GetSquadLink() : nullptr;
  // A soldier outside every squad has no grenades to take.
  if (!TakeGrenade(pool)) return false;
  if (can_throw_grenades_ == 0) {
    LOG_DEBUG(logcat::kScript, "member soldier %08X uses up a grenade his kind may not throw", NameHash());
    return true;
  }
  LOG_DEBUG(logcat::kScript, "member soldier %08X throws a grenade at (%.2f, %.2f, %.2f)", NameHash(), ReactionLogValue(target.x),
            ReactionLogValue(target.y), ReactionLogValue(target.z));
  // The throw is the unit script's own: the lobbed throw vector toward the
  // point, his other actions finished first.
  CHumanScript::ThrowGrenadeAt(target, CAISoldierGrenadeActionRequest::kFrag);
  return true;
}

// --- The handlers ---

bool CMemberSoldier::HandleIdle() { return UpdateGoal(); }

// Tries cover twice and falls back on a grenade, then rearms whatever came of it.
bool CMemberSoldier::HandleFlanked() {
  const CCore* flanker = flanked_trigger_.Get() != nullptr ? flanked_trigger_.Get()->GetUnit() : nullptr;
  // A flanker no longer spawned gives no actor. He is then neither stopped nor moved, and only the
  // rearming at the end takes place.
  CAIActor* flanker_actor = flanker != nullptr && flanker->GetSpawnState() == CCore::kSpawned ? flanker->GetAIActor() : nullptr;
  // Stops him only when no flanker is named; otherwise TakeCover does its own cancelling.
  if (flanker == nullptr) StopActions();
  if (flanker_actor != nullptr) {
    UpdateTarget();
    const Vector3 at = flanker_actor->GetNavPosition();
    LOG_DEBUG(logcat::kScript, "member soldier %08X reacts: flanked by %08X at (%.2f, %.2f, %.2f)", NameHash(),
              flanker->entity_id, ReactionLogValue(at.x), ReactionLogValue(at.y), ReactionLogValue(at.z));
    // The first try puts the threat at the soldier's own eye height and has him arrive standing.
    // Only if that fails does the second use the flanker's real position without standing.
    const Vector3 eye_level{at.x, GetActor()->GetEyePosition().y, at.z};
    if (!TakeCover(eye_level, 0, true, false, false) && !TakeCover(at, 0, false, false, false)) {
      // A grenade is the last resort, and only when the flanker's distance lies in the throwing
      // window.
      if (InGrenadeWindow(vec3::Length(vec3::Sub(GetPosition(), at)))) ThrowGrenadeAt(at);
    }
  }
  Rearm();
  return false;
}

bool CMemberSoldier::HandleGrenadeDetected() {
  const CExpression* trigger = grenade_detect_trigger_.Get();
  Vector3 grenade{0.0f, 0.0f, 0.0f};
  // The grenade's place is the sum of the trigger's two vectors. Without a trigger it stays at the
  // origin.
  if (trigger != nullptr) grenade = vec3::Add(trigger->GetVectorA(), trigger->GetVectorB());
  LOG_DEBUG(logcat::kScript, "member soldier %08X reacts: a grenade near (%.2f, %.2f, %.2f)", NameHash(),
            ReactionLogValue(grenade.x), ReactionLogValue(grenade.y), ReactionLogValue(grenade.z));
  // The threat is set at his own height, so a grenade still in the air counts as if it lay on his
  // level. The result is ignored, as the callbacks are armed either way.
  TakeCover(Vector3{grenade.x, GetPosition().y, grenade.z}, 1, false, true, false);
  const float delay = DrawGrenadeRearmDelay();
  // Follows the same steps as Rearm, but with the random delay in place of the fixed 0.5.
  CScriptManager::Get().CancelEntriesFor(this);
  ArmIdle(delay);
  ArmDown();
  ArmEnemyClose();
  return false;
}

// Has four endings: cover when no enemy is named, fire when his weapon is usable, cover when
// exposure and his busy flag call for it, and fire otherwise. None of them arms the enemy-close
// callback again, so it does not fire repeatedly while the enemy stays near.
bool CMemberSoldier::HandleEnemyClose() {
  const CCore* enemy = enemy_close_trigger_.Get() != nullptr ? enemy_close_trigger_.Get()->GetUnit() : nullptr;
  CAIActor* enemy_actor = enemy != nullptr ? enemy->GetAIActor() : nullptr;
  CAISoldier* soldier = AISoldierOf(*this);
  CScriptManager& scripts = CScriptManager::Get();
  if (enemy_actor == nullptr || soldier == nullptr) {
    LOG_DEBUG(logcat::kScript, "member soldier %08X reacts: an enemy close, none named", NameHash());
    scripts.CancelEntriesFor(this);
    StopActions();
    TakeCover(Vector3{0.0f, 0.0f, 1.0f}, 1, false, false, false);
    ArmIdle(0.5f);
    ArmDown();
    return false;
  }
  const Vector3 at = enemy_actor->GetNavPosition();
  // This test comes before the exposure check, so a soldier with a usable weapon fires whether or
  // not he is exposed.
  if (soldier->HasUsableWeapon()) {
    // A soldier who can use his weapon meets the enemy with it. (A blast at
    // his own eye would hit him first: he fires instead.)
    LOG_DEBUG(logcat::kScript, "member soldier %08X reacts: enemy %08X close, fires at (%.2f, %.2f, %.2f)",
              NameHash(), enemy->entity_id, ReactionLogValue(at.x), ReactionLogValue(at.y), ReactionLogValue(at.z));
    scripts.CancelEntriesFor(this);
    StopActions();
    FireAt(at);
    ArmIdle(0.5f);
    return false;
  }
  const Vector3 own = GetPosition();
  const Vector4 from{own.x, own.y, own.z, 1.0f};
  const Vector4 to{at.x, at.y, at.z, 1.0f};
  const int32_t level = EvaluatePointExposure(&from, CSideRelations::Get(), &to, soldier, nullptr, false, false);
  scripts.CancelEntriesFor(this);
  StopActions();
  // Both conditions are needed: at level 4 without the busy flag he fires instead of taking cover.
  if (level == 4 && (soldier->flag_a & kSoldierBusy) != 0) {
    LOG_DEBUG(logcat::kScript, "member soldier %08X reacts: enemy %08X close, takes cover", NameHash(),
              enemy->entity_id);
    TakeCover(at, 1, false, false, false);
    ArmIdle(0.5f);
    ArmDown();
    return false;
  }
  LOG_DEBUG(logcat::kScript, "member soldier %08X reacts: enemy %08X close, fires at (%.2f, %.2f, %.2f)",
            NameHash(), enemy->entity_id, ReactionLogValue(at.x), ReactionLogValue(at.y), ReactionLogValue(at.z));
  FireAt(at);
  // After this shot he waits 5 seconds before deciding again, against 0.5 in the branches above.
  ArmIdleTimer(5.0f);
  ArmDown();
  return false;
}

// With a target he moves to new cover against it; without one he searches toward the group's
// target or along the order's path. The target is refreshed first, because the fallback below
// reads the remembered one.
bool CMemberSoldier::HandleKeepMoving(bool check_area) {
  UpdateTarget();
  COrderParams order;
  GetOrder(order);
  CAIActor* own = GetActor();
  // The target: his primary one, or the remembered soldier while he is up.
  CAIActor* target = nullptr;
  if (own != nullptr) {
    const CAIThreatEntry* entry = own->threat_list.GetPrimaryTargetAny();
    const CCore* unit = entry != nullptr ? entry->TargetCore() : nullptr;
    // Only soldiers count here. A primary target of another kind leaves this null, and the
    // remembered soldier is tried next.
    target = unit != nullptr ? unit->GetAISoldier() : nullptr;
  }
  if (target == nullptr) {
    const CCore* remembered = TargetCore();
    CAIActor* soldier = remembered != nullptr ? remembered->GetAISoldier() : nullptr;
    if (soldier != nullptr && !soldier->IsIncapacitated()) target = soldier;
  }
  bool searched = false;
  bool lost = false;
  if (target != nullptr) {
    const Vector3 at = target->GetEyePosition();
    const float distance = vec3::Length(vec3::Sub(GetPosition(), at));
    // An elite, or a member whose group has a living officer, acts more steadily: he throws a
    // grenade only when he finds no cover.
    const bool steady = is_elite_ != 0 || (GetGroupAI() != nullptr && GetGroupAI()->HasLivingOfficer());
    LOG_DEBUG(logcat::kScript, "member soldier %08X reacts: keeps moving on soldier %08X", NameHash(),
              target->name_hash);
    if (steady) {
      if (!TakeCover(at, 2, true, order.hasArea != 0, check_area) && InGrenadeWindow(distance)) ThrowGrenadeAt(at);
      // TakeCover may choose a place outside the order's area, so the destination is checked
      // afterwards and the move stopped if it lies beyond.
      if (!IsPointInOrderArea(Destination())) StopActions();
    } else {
      const bool covered = TakeCover(at, 2, true, true, check_area);
      const bool inside = IsPointInOrderArea(Destination());
      if (!inside) StopActions();
      // Without that steadiness, a place outside the area is also reason enough for a grenade,
      // even if cover was found.
      if ((!inside || !covered) && InGrenadeWindow(distance)) ThrowGrenadeAt(at);
    }
  } else {
    lost = true;
    StopActions();
    const CAIActor* group_target = GetGroupAI() != nullptr ? GetGroupAI()->FindGroupTarget(GetUnit()) : nullptr;
    if (group_target != nullptr) {
      const Vector3 at = group_target->GetPosition();
      // A group target outside the order's area draws no move at all; he stays stopped until the
      // next decision.
      if (IsPointInOrderArea(at)) {
        if (SearchToward(at))
          searched = true;
        else
          TakeCover(group_target->GetEyePosition(), 0, true, order.hasArea != 0, false);
      }
    } else if (const CWaypointPath* path = CScriptManager::Get().FindPath(order.path);
               path != nullptr && path->WaypointCount() > 0) {
      const int32_t count = path->WaypointCount();
      // The index is drawn once and kept between calls, so he keeps heading for the same point. A
      // new one is drawn only when the stored index does not fit the path.
      if (path_point_index_ < 0 || path_point_index_ >= count) {
        path_point_index_ = static_cast<int32_t>(
            CGameRandom::Get().Generator(CGameRandom::kScripts).NextBelow(static_cast<uint32_t>(count)));
        const Vector3& p = path->waypoints[static_cast<size_t>(path_point_index_)].position;
        // A freshly drawn point less than 5 units away is dropped again. He makes no move this
        // time, and the next call draws anew.
        if (own != nullptr && vec3::Length(vec3::Sub(p, own->GetPosition())) < 5.0f) path_point_index_ = -1;
      }
      if (path_point_index_ >= 0) {
        const Vector3 p = path->waypoints[static_cast<size_t>(path_point_index_)].position;
        if (SearchToward(p)) {
          searched = true;
        } else {
          const Vector3 here = GetPosition();
          const Vector3 d = vec3::Unit(Vector3{p.x - here.x, p.y + 2.0f, p.z - here.z});
          const Vector3 q{p.x + 10.0f * d.x, p.y + 10.0f * d.y, p.z + 10.0f * d.z};
          // Walking openly to the waypoint is the last choice, after the search and after cover
          // within 5 units of it.
          if (!TakeCoverAround(p, q, 5.0f) && own != nullptr) WalkToWaypoint(*path, path_point_index_);
        }
      }
    }
  }
  Rearm();
  // Must follow Rearm, which would cancel it. Since lost is set whenever there was no target, the
  // flank watch is armed for every such call.
  if (searched || lost) ArmFlanked();
  return false;
}

bool CMemberSoldier::HandleMoveToSearchArea() {
  COrderParams order;
  GetOrder(order);
  CAIActor* own = GetActor();
  const bool has_target = (own != nullptr && own->threat_list.GetPrimaryTargetAny() != nullptr) ||
                          (GetGroupAI() != nullptr && GetGroupAI()->FindGroupTarget(GetUnit()) != nullptr);
  // A slow engaging order with a target keeps him where he is. The return comes before this method
  // cancels or arms anything.
  if (has_target && order.moveType == order_move::kSlowEngage) return false;
  StopActions();
  CScriptManager& scripts = CScriptManager::Get();
  scripts.CancelEntriesFor(this);
  Vector3 look = own != nullptr ? own->GetEyePosition() : GetPosition();
  // Here the locator's position is used as it stands, without the raise that SearchToward gives
  // it.
  if (const CNamedPoint* locator = scripts.FindNamedRecord(order.hostileLocator)) look = locator->position;
  LOG_DEBUG(logcat::kScript, "member soldier %08X reacts: moves to his search area", NameHash());
  // A sprinting member skips the search and goes straight for cover. MayUseArea lets him use the
  // area even when threatened and outside it.
  if (order.moveType == order_move::kSprint) {
    TakeCover(look, 0, false, true, false);
  } else if (order.hasArea != 0) {
    const float* centre_row = order.areaTransform.Row(3);
    const Vector3 centre{centre_row[0], centre_row[1], centre_row[2]};
    // The request is queued only to learn which place in the area it would choose, measured from
    // the centre. It is never added to a channel, so he does not act on it.
    MemberCoverRequest probe;
    probe.area.MakeBox(order.areaTransform, order.areaHalfExtents.x, order.areaHalfExtents.y, order.areaHalfExtents.z);
    probe.area.radius = 0.0f;
    probe.hasNearPoint = true;
    probe.nearPoint = centre;
    probe.hiddenFromAll = true;
    probe.hasThreatPoint = true;
    probe.threatPoint = centre;
    CAIActionManager& table = CAIActionManager::Get();
    const CAIActionHandle handle = QueueMemberTakeCover(Soldier(), probe);
    const auto* action = static_cast<const CAISoldierTakeCoverAction*>(table.Find(handle));
    if (action != nullptr) {
      // The place must be copied before the discard, because the action may not be read after its
      // slot is freed.
      const Vector3 place = action->cover_point;
      // The probe only chooses: its slot is free again at once.
      table.Discard(handle);
      StopActions();
      // Each step runs only if the one before failed: search toward the place, take cover arriving
      // standing, then take cover without that demand.
      if (!SearchToward(place) && !TakeCover(look, 0, true, true, false)) TakeCover(look, 0, false, true, false);
    }
  }
  Rearm();
  return false;
}

// Cancels everything and arms nothing, so no further reaction follows from here until something
// else arms one.
bool CMemberSoldier::HandleDown() {
  StopActions();
  CScriptManager::Get().CancelEntriesFor(this);
  SetDeadFlag(true);
  LOG_DEBUG(logcat::kScript, "member soldier %08X reacts: down", NameHash());
  return false;
}

bool CMemberSoldier::HandleFallback() {
  StopActions();
  CScriptManager::Get().CancelEntriesFor(this);
  CAIActor* own = GetActor();
  const CAIThreatEntry* entry = own != nullptr ? own->threat_list.GetPrimaryTargetAny() : nullptr;
  const CAIActor* target = entry != nullptr ? entry->TargetActor() : nullptr;
  // He falls back firing only when the entry's first value is exactly 0 and its lowest flag bit is
  // clear. Anything else, including having no target, sends him to his search area.
  if (target != nullptr && entry->first_value == 0.0f && (entry->flags & 1u) == 0) {
    LOG_DEBUG(logcat::kScript, "member soldier %08X reacts: falls back firing", NameHash());
    FireAt(target->GetPosition());
    // The timer gives the shot 5 seconds before the next decision, while the down and enemy-close
    // callbacks can still interrupt.
    ArmIdleTimer(5.0f);
    ArmDown();
    ArmEnemyClose();
    return false;
  }
  return HandleMoveToSearchArea();
}
