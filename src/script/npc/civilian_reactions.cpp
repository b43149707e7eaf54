// The civilian script's reactions: to gunfire heard and grenades seen (the
// self-preservation action outside an idle group, flight or hiding inside
// one, then the calm-down wait), to soldiers in its threat list and to the
// downed, and its move through the AI actor.
#include <cmath>

#include "ai/actions/ai_action_manager.h"
#include "ai/actions/soldier_path_action.h"
#include "ai/actions/soldier_motion_requests.h"
#include "ai/actions/unit_actions.h"
#include "ai/ai_actor.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "core/debug/log.h"
#include "core/time/game_random.h"
#include "script/action_trigger.h"
#include "script/actions/civ_behaviour.h"
#include "script/logical_expressions.h"
#include "script/npc/civilian_script.h"
#include "script/proximity_triggers.h"
#include "script/script_manager.h"
#include "script/timer_trigger.h"
#include "world/core.h"

namespace {

// The end poses of a hiding civilian by the draw: kneeling, kneeling in
// sorrow, cowering.
constexpr int32_t kHidePoses[3] = {3, 4, 2};
// The move kind that hiding and fleeing pass to QueuePath, the same value Wander passes for a run.
constexpr int32_t kMoveRun = 1;
// The gestures of an angry and a disgusted civilian seeing a soldier: drawn,
// so that the draw count stays fixed, and not played.
constexpr uint32_t kAngryGestureCount = 4;
constexpr uint32_t kDisgustGestureCount = 8;

// The horizontal unit direction of the vector; (0, 0, 0) when it has no
// horizontal length.
Vector3 FlatNormalised(const Vector3& v) {
  // Only x and z enter the length, but the height is divided by it as well and not dropped: (3, 5,
  // 4) has the length 5 and gives (0.6, 1, 0.8).
  const float length = std::sqrt(v.x * v.x + v.z * v.z);
  if (length == 0.0f) return Vector3{0.0f, 0.0f, 0.0f};
  return Vector3{v.x / length, v.y / length, v.z / length};
}

// Each call advances the mission scripts' generator, so even a draw whose result is ignored
// changes those that follow.
uint32_t DrawBelow(uint32_t bound) { return CGameRandom::Get().Generator(CGameRandom::kScripts).NextBelow(bound); }

}  // namespace

// Returns the first unit in list order that lies ahead, which need not be the nearest. Ahead means
// a positive flat dot product: looking along +z from the origin, a unit at (5, 0, 1) gives 1 and
// counts, while one exactly to the side gives 0 and does not. A null list gives no shooter.
CCore* PickShooterInFront(const Vector3& look, const Vector3& own, CList<CCore*>* cores) {
  if (cores == nullptr) return nullptr;
  for (CCore* core : *cores) {
    const CAIActor* actor = core != nullptr ? core->ai_actor : nullptr;
    if (actor == nullptr) continue;
    const Vector3 at = actor->GetPosition();
    if (look.x * (at.x - own.x) + look.z * (at.z - own.z) > 0.0f) return core;
  }
  return nullptr;
}

Vector3 ThreatDirectionOf(const CAIActor* shooter) {
  // Only an AI soldier records where it is heading.
  const CAIActor* soldier = shooter != nullptr ? shooter->AsSoldier() : nullptr;
  if (soldier == nullptr) return Vector3{0.0f, 0.0f, 0.0f};
  // The static cast relies on AsSoldier having returned non-null just above. The zero vector
  // returned otherwise means that no direction is known.
  return FlatNormalised(static_cast<const CAISoldier*>(soldier)->view_direction);
}

// Only queues the action. It does nothing for the civilian until the handle is added to its actor,
// which GiveAction, HandOver and OnMove do. Without an actor the handle is empty.
CAIActionHandle CCivilianScript::QueuePath(const Vector3& point, const Vector3& direction, int32_t move_kind,
                                           int32_t end_pose) {
  CAIActor* actor = GetActor();
  if (actor == nullptr) return CAIActionHandle{};
  CAISoldierPathActionRequest request(actor, point, direction, move_kind, end_pose, 0, nullptr, nullptr, 0, 1, 0, 0,
                                      0, 0, nullptr, 0.0f);
  return CAISoldierPathAction::Queue(request);
}

// Gives the action to the actor and schedules the callback on that action. On false nothing was
// scheduled, so a caller that needs its callback must schedule it itself.
bool CCivilianScript::HandOver(const CAIActionHandle& handle, uint32_t callback, float delay) {
  CAIActor* actor = GetActor();
  if (actor == nullptr || handle.slot < 0) return false;
  actor->AddAction(handle, kOwnChannel, nullptr, false);
  ScheduleCallback(callback, CActionTrigger::Create(handle), delay);
  return true;
}

// --- Danger ---

bool CCivilianScript::OnShootingStarted() {
  // Inside an idle group gunfire leads to flight, whoever fired. Outside one the civilian protects
  // itself, with the shooter's place and heading if one of those heard is in front of it.
  if (IsWithIdleGroup()) {
    EnterFlee(m_state);
    return false;
  }
  const Vector3 look = GetLookDirection();
  const Vector3 own = GetPosition();
  // Cleared so that a source left by an earlier reaction is not reported as the shooter of this
  // one.
  m_pSource = nullptr;
  CCivilianStateRecord record;
  record.state = kCivSelfPreservation;
  CExpression* heard = m_bulletSoundTrigger.Get();
  if (CCore* shooter = PickShooterInFront(look, own, heard != nullptr ? heard->GetUnitList() : nullptr)) {
    m_pSource = shooter;
    record.point = shooter->ai_actor->GetPosition();
    record.direction = ThreatDirectionOf(shooter->ai_actor);
    // Marks point and direction as valid for EnterSelfPreservation. Without a shooter in front the
    // flag is not set here and the two are not passed on.
    record.value8 = 1;
  }
  LOG_INFO(logcat::kScript, "civilian %08X: shooting heard%s", NameHash(),
           m_pSource != nullptr ? " in front" : "");
  EnterSelfPreservation(record);
  return false;
}

bool CCivilianScript::OnGrenade() {
  LOG_INFO(logcat::kScript, "civilian %08X: grenade seen", NameHash());
  if (IsWithIdleGroup()) {
    EnterFlee(m_state);
    return false;
  }
  // The record carries no threat point: unlike a shooter, the grenade's position is not looked up.
  CCivilianStateRecord record;
  record.state = kCivSelfPreservation;
  EnterSelfPreservation(record);
  return false;
}

// Acts only on a primary target that is not lost and has its lowest flag bit clear; otherwise it
// returns true and changes nothing. A member of an idle group hides if a spot is found and flees
// if not. Outside a group the attitude decides.
bool CCivilianScript::OnSeeSoldiers() {
  CAIActor* actor = GetActor();
  CAIThreatEntry* target = actor != nullptr ? actor->threat_list.GetPrimaryTarget() : nullptr;
  if (target == nullptr || target->lost_timer != 0.0f || (target->flags & 1u) != 0) return true;
  if (CCivIdle* group = IdleGroup()) {
    CList<Vector3> reserved;
    if (CAISoldier* soldier = Soldier()) {
      if (const CAISquad* squad = soldier->GetReservingSquad()) CAITeam::CollectReservedPositions(squad, reserved);
      Vector3 point;
      Vector3 direction;
      if (group->FindHidingSpot(soldier, reserved, point, direction)) {
        // EnterHide takes its goal from the record passed, here m_state itself, so the spot is
        // stored there first.
        m_state.point = point;
        m_state.direction = direction;
        EnterHide(m_state);
        return false;
      }
    }
    EnterFlee(m_state);
    return false;
  }
  switch (m_attitude) {
    case kCivHostile:
    case kCivUnfriendly:
      // The result is dropped on purpose, but the bounds stay apart: 4 for a hostile civilian and
      // 8 for an unfriendly one.
      DrawBelow(m_attitude == kCivHostile ? kAngryGestureCount : kDisgustGestureCount);
      DisarmEmotionWatch();
      break;
    case kCivEnamored: {
      DisarmEmotionWatch();
      CAIActor* seen = target->TargetActor();
      // May be null. EnterFollow accepts that and enters the state without a follow action.
      m_pSource = seen != nullptr ? seen->core : nullptr;
      CCivilianStateRecord record;
      record.state = kCivFollow;
      record.core = m_pSource;
      EnterFollow(record);
      break;
    }
    default:
      break;
  }
  return false;
}

// Looks for the nearest soldier among the units that fired the trigger and mourns at its place. If
// none qualifies, the civilian goes to the idle state.
bool CCivilianScript::OnNearDowned() {
  DisarmEmotionWatch();
  const Vector3 own = GetPosition();
  CCore* nearest = nullptr;
  Vector3 nearest_at{0.0f, 0.0f, 0.0f};
  // Starting at the radius makes one comparison do both jobs. A soldier at or beyond
  // kNearDownedRadius is never taken, and each nearer one replaces the last. Height counts in the
  // distance.
  float nearest_distance = kNearDownedRadius;
  CExpression* firing = CScriptManager::Get().GetFiringExpression();
  CList<CCore*>* cores = firing != nullptr ? firing->GetUnitList() : nullptr;
  if (cores != nullptr) {
    for (CCore* core : *cores) {
      CAIActor* actor = core != nullptr ? core->ai_actor : nullptr;
      if (actor == nullptr || actor->AsSoldier() == nullptr) continue;
      const Vector3 at = actor->GetPosition();
      const float dx = at.x - own.x;
      const float dy = at.y - own.y;
      const float dz = at.z - own.z;
      const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
      if (distance < nearest_distance) {
        nearest = core;
        nearest_at = at;
        nearest_distance = distance;
      }
    }
  }
  if (nearest != nullptr) {
    m_pSource = nearest;
    CCivilianStateRecord record;
    record.state = kCivSorrow;
    record.point = nearest_at;
    record.value8_float = -1.0f;
    EnterSorrow(record);
  } else {
    CCivilianStateRecord record;
    record.state = kCivIdle;
    EnterIdle(record);
  }
  return false;
}

// --- The reaction states ---

void CCivilianScript::EnterSelfPreservation(const CCivilianStateRecord& record) {
  // The present state is saved, since this reaction is an interruption: the callback at the end of
  // the action leads back to it.
  SaveStateForResume();
  DisarmWatches();
  CAISoldier* soldier = Soldier();
  // value8 serves as a flag here. When it is 0 the request gets null pointers instead of the
  // record's coordinates, which may have no meaning.
  const bool given = record.value8 != 0;
  CAICivilianSelfPreservationActionRequest request(soldier, given ? &record.point : nullptr,
                                                   given ? &record.direction : nullptr);
  const CAIActionHandle handle =
      soldier != nullptr ? CAICivilianSelfPreservationAction::Queue(request) : CAIActionHandle{};
  if (!HandOver(handle, kOnNextStateCallback, 0.0f)) {
    // Nothing to wait for: the civilian resumes at once on the next step.
    ScheduleCallback(kOnNextStateCallback, CActionTrigger::Create(handle), 0.0f);
  }
  SetStateNumber(kCivSelfPreservation);
}

void CCivilianScript::EnterHide(const CCivilianStateRecord& record) {
  LeaveState();
  // Reactions stay armed while the civilian runs to its hiding place, unlike in EnterFlee, which
  // disarms the watches.
  ArmReactionWatch();
  DisarmEmotionWatch();
  m_state.behavior = record.behavior;
  m_state.point = record.point;
  m_state.direction = record.direction;
  // Draws of 0, 1 and 2 give the poses 3, 4 and 2. The pose is handed to the path as its end pose,
  // so it is taken on arrival.
  const int32_t pose = kHidePoses[DrawBelow(3)];
  const CAIActionHandle handle = QueuePath(m_state.point, m_state.direction, kMoveRun, pose);
  // If there is no path to wait for, the callback is scheduled on the empty handle, so the chain
  // does not stop here.
  if (!HandOver(handle, kOnHidingCallback, 0.0f)) ScheduleCallback(kOnHidingCallback, CActionTrigger::Create(handle), 0.0f);
  SetStateNumber(kCivHide);
}

void CCivilianScript::EnterFlee(const CCivilianStateRecord& record) {
  LeaveState();
  DisarmWatches();
  m_state.behavior = record.behavior;
  m_state.point = record.point;
  // A local copy, because the group may replace the direction along with the point. If the group
  // offers no flight point, the record's own point stays in force.
  Vector3 direction = record.direction;
  if (CCivIdle* group = record.behavior != nullptr ? record.behavior->AsCivIdle() : nullptr) {
    Vector3 point;
    if (group->ChooseFleePoint(Core(), point, direction)) m_state.point = point;
  }
  m_state.direction = direction;
  const CAIActionHandle handle = QueuePath(m_state.point, direction, kMoveRun, 0);
  if (!HandOver(handle, kOnDespawnCallback, 0.0f)) ScheduleCallback(kOnDespawnCallback, CActionTrigger::Create(handle), 0.0f);
  SetStateNumber(kCivFlee);
}

// Without a point the present record is used, and the idle group may still choose where to flee.
// With one, the behaviour is taken out of the record, so EnterFlee finds no group to ask.
void CCivilianScript::LeaveArea(const Vector3* point, const Vector3& direction) {
  CCivilianStateRecord record = m_state;
  record.state = kCivFlee;
  if (point != nullptr) {
    // The point given wins over the group's own flight points.
    record.behavior = nullptr;
    record.point = *point;
    record.direction = direction;
  }
  LOG_INFO(logcat::kScript, "civilian %08X leaves the area", NameHash());
  EnterFlee(record);
}

void CCivilianScript::WaitForCalm() {
  LOG_INFO(logcat::kScript, "civilian %08X waits until nobody is within %.1f", NameHash(), kCalmRadius);
  // Cancels an idle step that OnCalmDown may have armed. Otherwise its timer would send the
  // civilian back to the group with somebody near again.
  Cancel(kOnIdleBehaviorCallback);
  // The proximity test is negated, so the callback comes once no unit is within kCalmRadius.
  // Friendly units are skipped and do not prolong the wait.
  ScheduleCallback(kOnCalmDownCallback,
                   CTrigger(MakeNotExpression(CProximityTrigger::CreateForCore(Core(), kCalmRadius,
                                                                               CProximityTrigger::kSkipFriendly))),
                   0.0f);
}

bool CCivilianScript::OnHiding() {
  WaitForCalm();
  return false;
}

bool CCivilianScript::OnFleeEnded() {
  WaitForCalm();
  return false;
}

// Two waits compete. If someone comes within the radius first, the hiding callback returns to
// WaitForCalm, which cancels the timer. If kCalmSeconds pass first, OnIdleBehavior takes the
// civilian back to group idle.
bool CCivilianScript::OnCalmDown() {
  ScheduleCallback(kOnHidingCallback,
                   CProximityTrigger::CreateForCore(Core(), kCalmRadius, CProximityTrigger::kSkipFriendly), 0.0f);
  ScheduleCallback(kOnIdleBehaviorCallback, CTimerTrigger::Create(kCalmSeconds, false, true, false), 0.0f);
  LOG_INFO(logcat::kScript, "civilian %08X: calming down", NameHash());
  return false;
}

// --- Moving away ---

void CCivilianScript::MoveTo(int32_t move_kind, const Vector3& point, int32_t word) {
  const CAIActor* actor = GetActor();
  // A civilian already moving away is refused, so a second order cannot save the move itself as
  // the state to resume.
  if (actor == nullptr || actor->IsIncapacitated() || m_state.state == kCivMoveAway || m_bSuspended != 0) return;
  CCivilianStateRecord record;
  record.state = kCivMoveAway;
  record.value8 = move_kind;
  // The destination travels in the direction field and not in point. EnterMoveAway reads it from
  // there, so both ends have to agree.
  record.direction = point;
  record.value9 = word;
  EnterMoveAway(record);
}

namespace {

// The first live action of the actor's lists, or none.
CAIActionHandle CurrentActionOf(const CAIActor* actor) {
  if (actor == nullptr) return CAIActionHandle{};
  // Looks at the head of each list only, in list order, and skips heads that are gone or finished.
  for (int list = 0; list < CAIActor::kListCount; ++list) {
    const CAIActionHandle head = actor->GetListHead(list);
    const CAIAction* action = CAIActionManager::Get().Find(head);
    if (action != nullptr && !action->IsFinished()) return head;
  }
  return CAIActionHandle{};
}

}  // namespace

void CCivilianScript::EnterMoveAway(const CCivilianStateRecord& record) {
  // Saved before the move's values are written to m_state below, so the resume record keeps those
  // of the interrupted state.
  SaveStateForResume();
  DisarmWatches();
  CAIActor* actor = GetActor();
  if (actor != nullptr) actor->MoveTo(record.value8, record.direction, record.value9);
  // The actor's MoveTo is not asked for a handle, so the action to wait for is looked up
  // afterwards. If the actor has no live one, its team actor is tried, as the move may be carried
  // there.
  CAIActionHandle handle = CurrentActionOf(actor);
  if (CAIActionManager::Get().Find(handle) == nullptr && actor != nullptr) handle = CurrentActionOf(actor->GetTeamActor());
  // The return to the saved state comes kMoveAwayReturnSeconds after the trigger and not at once.
  ScheduleCallback(kOnNextStateCallback, CActionTrigger::Create(handle), kMoveAwayReturnSeconds);
  m_state.value8 = record.value8;
  m_state.direction = record.direction;
  m_state.value9 = record.value9;
  SetStateNumber(kCivMoveAway);
}
