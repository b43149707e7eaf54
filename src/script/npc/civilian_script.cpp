// The civilian script's state machine: its life cycle, leaving and resuming
// states, the hand-over to and from the civilian behaviours, the attitude
// and the two watches, and its saved state.
#include "script/npc/civilian_script.h"

#include "ai/actions/ai_action_manager.h"
#include "ai/ai_actor.h"
#include "ai/ai_soldier.h"
#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "core/serial/object_ref.h"
#include "foundation/class_table.h"
#include "rules/side_relations.h"
#include "script/actions/civ_behaviour.h"
#include "script/combat_state_triggers.h"
#include "script/down_triggers.h"
#include "script/gunfire_triggers.h"
#include "script/logical_expressions.h"
#include "script/script_callback.h"
#include "script/script_manager.h"
#include "script/script_records.h"
#include "script/timer_trigger.h"
#include "script/unit_state_triggers.h"
#include "world/core.h"

// Drives a civilian through numbered states, with m_state holding the current one and m_resume the
// one to go back to. The entry operations shown here first drop the old state's callbacks, then
// set up what the new state waits on and store its number last. LeaveState does the dropping for
// most of them, while EnterInactive clears the whole script at once. An interruption parks the
// state through SaveStateForResume, and ResumeNow later replays it. HandleReaction is the door for
// behaviours, and writes only m_resume while the civilian cannot act. The two watches run across
// states, guarded by their own flags.
REGISTER_SCRIPT_TYPE(CCivilianScript, "CCivilianScript")

// Each callback is registered under "CCivilianScript::" and its name and
// reaches the virtual operation, so a derived script's override runs.
#define CIVILIAN_CALLBACK(Name, Method)                                        \
  const uint32_t CCivilianScript::k##Name##Callback = RegisterScriptCallback( \
      [](CScript* script) -> bool {                                          \
        auto* self = dynamic_cast<CCivilianScript*>(script);                 \
        return self != nullptr && self->Method();                            \
      },                                                                     \
      "CCivilianScript::" #Name,                                             \
      [](const CScript* script) -> bool { return dynamic_cast<const CCivilianScript*>(script) != nullptr; })

CIVILIAN_CALLBACK(OnIdle, OnIdle);
CIVILIAN_CALLBACK(OnDown, OnDown);
CIVILIAN_CALLBACK(OnMove, OnMove);
CIVILIAN_CALLBACK(OnMoveDone, OnMoveDone);
CIVILIAN_CALLBACK(OnFace, OnFace);
CIVILIAN_CALLBACK(OnAnim, OnAnim);
CIVILIAN_CALLBACK(OnNextState, OnNextState);
CIVILIAN_CALLBACK(OnIdleBehavior, OnIdleBehavior);
CIVILIAN_CALLBACK(OnDespawn, OnFleeEnded);
CIVILIAN_CALLBACK(OnHiding, OnHiding);
CIVILIAN_CALLBACK(OnCalmDown, OnCalmDown);
CIVILIAN_CALLBACK(OnConverse, OnConverse);
CIVILIAN_CALLBACK(OnSpeak, OnSpeak);
CIVILIAN_CALLBACK(OnStartCell, OnStartCell);
CIVILIAN_CALLBACK(OnStartCell2, OnStartCell2);
CIVILIAN_CALLBACK(OnIdleCell, OnIdleCell);
CIVILIAN_CALLBACK(OnIdleCell2, OnIdleCell2);
CIVILIAN_CALLBACK(OnShootingStarted, OnShootingStarted);
CIVILIAN_CALLBACK(OnGrenade, OnGrenade);
CIVILIAN_CALLBACK(OnSeeSoldiers, OnSeeSoldiers);
CIVILIAN_CALLBACK(OnNearDowned, OnNearDowned);

namespace {

// The registrar below receives this variable by reference and fills it in, so it must be declared
// first.
int g_civilian_script_index = -1;
const CClassRegistrar g_civilian_script_registrar("CCivilianScript", &CCivilianScript::Create,
                                                  g_civilian_script_index);

// Only the state number is set; a caller that needs more, such as HandleReaction with its
// behaviour, fills in the other fields itself.
CCivilianStateRecord RecordOf(int32_t state) {
  CCivilianStateRecord record;
  record.state = state;
  return record;
}

// The actor's pick among its mask bits: bits 0 and 5 cleared, 0 and 6 set.
constexpr uint32_t kClearedSides = 0x21u;
constexpr uint32_t kAngrySides = 0x41u;

}  // namespace

CSerializable* CCivilianScript::Create() { return CreateLoadedUnitScript<CCivilianScript>(); }
int CCivilianScript::ClassIndex() { return g_civilian_script_index; }

// The civilian starts inactive and, through the member's default, suspended. A first OnAISuspended
// therefore does nothing, and the first OnAIResumed replays the idle state stored here.
CCivilianScript::CCivilianScript() {
  SetInitialControlMode(kControlDriven);
  m_state.state = kCivInactive;
  m_resume.state = kCivIdle;
}

CCivilianScript::~CCivilianScript() {
  m_busyTrigger = CTrigger();
  m_grenadeTrigger = CTrigger();
  m_bulletSoundTrigger = CTrigger();
  m_downTrigger = CTrigger();
  if (CCinematicHandle::IsValid(m_sharedEvent)) CCinematicHandle::Release(m_sharedEvent);
  m_sharedEvent.id = -1;
}

// The virtual call returns the entity script type, so the cast is still needed; a null from it
// passes through the cast as null.
CCivilianScript* CivilianScriptOf(const CCore* core) {
  if (core == nullptr || core->script == nullptr) return nullptr;
  return dynamic_cast<CCivilianScript*>(core->script->AsCivilianScript());
}

CCore* CCivilianScript::Core() const { return GetUnit(); }

// Null both without an actor and when the actor is no soldier, which is why the callers test the
// result before use.
CAISoldier* CCivilianScript::Soldier() const {
  CAIActor* actor = GetActor();
  return actor != nullptr ? static_cast<CAISoldier*>(actor->AsSoldier()) : nullptr;
}

void CCivilianScript::SetStateNumber(int32_t state) {
  // After LeaveState the state left is the previous one.
  const int32_t from = m_state.state == kCivNone ? m_prevState : m_state.state;
  // Entering the same state again is not logged. From idle to idle, LeaveState has moved idle into
  // m_prevState, so both numbers are equal here.
  if (from != state)
    LOG_INFO(logcat::kScript, "civilian %08X: state %d (%s) -> %d (%s)", NameHash(), from, CivilianStateName(from),
             state, CivilianStateName(state));
  m_state.state = state;
}

void CCivilianScript::ClearSourceMarker() {
  if (m_pSource == nullptr || m_pSource->script == nullptr) return;
  if (auto* human = dynamic_cast<CHumanScript*>(m_pSource->script)) human->SetMarker(0);
}

void CCivilianScript::Cancel(uint32_t callback) { CScriptManager::Get().CancelCallback(this, callback, true); }

// --- Life cycle ---

void CCivilianScript::Activate(bool on) {
  // Switching off does not reach the base class's Activate. EnterInactive drops the pending
  // callbacks, and the four triggers stay until the next activation replaces them.
  if (!on) {
    EnterInactive(m_state);
    return;
  }
  CNPCScript::Activate(true);
  const CCore* core = Core();
  // The triggers must exist before EnterIdle below, because ArmReactionWatch schedules its
  // callbacks on the bullet sound and grenade triggers.
  m_grenadeTrigger = CGrenadeDetectTrigger::CreateForCore(core, CGrenadeDetectTrigger::kPointKind, kGrenadeRadius, true);
  m_downTrigger = CDownTrigger::CreateForCore(core);
  m_bulletSoundTrigger = CBulletSoundTrigger::CreateCoreToCore(core, nullptr, kBulletSoundRadius);
  m_busyTrigger = CBusyTrigger::Create(core, true);
  if (CAISoldier* soldier = Soldier()) soldier->flag_a |= kSoldierTargetsAnyone;
  // The constructor sets another control mode, so idle is entered here only if the mode has become
  // kControlOwnAI. Otherwise the state number stays as it was.
  if (GetControlMode() == kControlOwnAI) EnterIdle(RecordOf(kCivIdle));
  ApplyAttitude();
}

bool CCivilianScript::OnSpawn() {
  // The clearing comes first: done later, it would also remove the down callback scheduled next
  // and anything the base class schedules in its OnSpawn.
  CScriptManager::Get().CancelEntriesFor(this);
  ScheduleCallback(kOnDownCallback, m_downTrigger, 0.0f);
  CGroupMemberScript::OnSpawn();
  return false;
}

void CCivilianScript::OnAISuspended() {
  if (m_bSuspended != 0) return;
  m_bSuspended = 1;
  // The state must be saved before EnterNone, which leaves it and would have nothing to store for
  // OnAIResumed.
  SaveStateForResume();
  EnterNone(RecordOf(kCivNone));
}

void CCivilianScript::OnAIResumed() {
  if (m_bSuspended == 0) return;
  // The flag is cleared before the replay, since HandleReaction only writes to m_resume while it
  // is set. A behaviour handed over during the suspension is thus entered by ResumeNow.
  m_bSuspended = 0;
  // A watch still marked as armed would make the arming calls in the entry operation return early,
  // so both are dropped first.
  DisarmWatches();
  ResumeNow();
}

// A follower that is interrupted, for example by a suspension, has its follow state only in
// m_resume and still counts as a posse member.
bool CCivilianScript::IsPosse() const { return m_state.state == kCivFollow || m_resume.state == kCivFollow; }

// --- Leaving, resuming ---

void CCivilianScript::LeaveState() {
  // The actor's actions are cancelled before the range check, so they stop even when there is no
  // state to leave.
  if (CAIActor* actor = GetActor()) actor->CancelActions(true, nullptr, false, 0, 1);
  const int32_t state = m_state.state;
  if (state < 0 || state > kCivLastState) return;
  switch (state) {
    case kCivBehavior:
      // This reports to the behaviour still stored in m_state, so callers may replace or clear
      // that pointer only after LeaveState.
      if (m_state.behavior != nullptr) m_state.behavior->OnCivilianLeft(Core());
      break;
    case kCivGroupIdle:
      Cancel(kOnIdleBehaviorCallback);
      Cancel(kOnConverseCallback);
      break;
    case kCivHide:
      Cancel(kOnIdleBehaviorCallback);
      Cancel(kOnHidingCallback);
      Cancel(kOnCalmDownCallback);
      if (CAISoldier* soldier = Soldier()) soldier->RefreshMoveState(0);
      break;
    case kCivFlee:
      Cancel(kOnDespawnCallback);
      Cancel(kOnCalmDownCallback);
      Cancel(kOnHidingCallback);
      Cancel(kOnIdleBehaviorCallback);
      break;
    case kCivConverse: {
      Cancel(kOnSpeakCallback);
      Cancel(kOnIdleBehaviorCallback);
      CCivIdle* group = m_state.behavior != nullptr ? m_state.behavior->AsCivIdle() : nullptr;
      // The civilian may already be out of the conversation; only one still found in it goes back
      // to the standing idle and tells the group.
      if (group != nullptr && group->FindConversation(Core()) != nullptr) {
        PlayStandingIdle();
        group->LeaveConversation(Core());
        LOG_INFO(logcat::kScript, "civilian %08X leaves the conversation", NameHash());
      }
      break;
    }
    case kCivCellPhone:
      Cancel(kOnStartCellCallback);
      Cancel(kOnStartCell2Callback);
      Cancel(kOnIdleCellCallback);
      Cancel(kOnIdleCell2Callback);
      Cancel(kOnIdleBehaviorCallback);
      PlayStandingIdle();
      // One member holds the shared event for both phone calls and attitudes, so the call gives it
      // up here instead of leaving it to the next user.
      if (CCinematicHandle::IsValid(m_sharedEvent)) CCinematicHandle::Release(m_sharedEvent);
      m_sharedEvent.id = -1;
      break;
    case kCivDown:
      Cancel(kOnDownCallback);
      break;
    case kCivMove:
      Cancel(kOnMoveCallback);
      Cancel(kOnMoveDoneCallback);
      break;
    case kCivAnimate:
      Cancel(kOnFaceCallback);
      Cancel(kOnAnimCallback);
      Cancel(kOnNextStateCallback);
      break;
    case kCivSelfPreservation:
    case kCivMoveAway:
      Cancel(kOnNextStateCallback);
      break;
    case kCivGrenadeWait:
      Cancel(kOnGrenadeCallback);
      ClearSourceMarker();
      break;
    case kCivSorrow:
    case kCivFollow:
      Cancel(kOnIdleCallback);
      break;
    default:
      break;
  }
  // Only the number is reset. m_state.behavior keeps its pointer, so a non-null behaviour alone
  // does not mean that one holds the civilian; the tests in this code check the state as well.
  m_prevState = state;
  m_state.state = kCivNone;
}

void CCivilianScript::ResumeState(const CCivilianStateRecord& record) {
  switch (record.state) {
    case kCivNone: EnterNone(record); break;
    case kCivInactive: EnterInactive(record); break;
    case kCivBehavior: EnterBehavior(record); break;
    case kCivIdle: EnterIdle(record); break;
    case kCivGroupIdle:
    case kCivHide:
    case kCivFlee:
    case kCivConverse:
    // An interrupted activity is not picked up where it stopped. A civilian saved during a phone
    // call returns to its group's idle state, which chooses the next step anew.
    case kCivCellPhone: EnterGroupIdle(record); break;
    case kCivDown: EnterDown(record); break;
    case kCivSelfPreservation: EnterSelfPreservation(record); break;
    case kCivGrenadeWait: EnterGrenadeWait(record); break;
    case kCivSorrow: EnterSorrow(record); break;
    case kCivFollow: EnterFollow(record); break;
    // States without a case, such as kCivMove and kCivAnimate, cannot be resumed, and the civilian
    // stays in the state it has.
    default: break;
  }
}

void CCivilianScript::ResumeNow() {
  // The entry operations take the record by reference. The copy keeps it steady should one of them
  // write to m_resume while running.
  const CCivilianStateRecord record = m_resume;
  ResumeState(record);
  // A record is used once: a second ResumeNow without a new save goes to idle. This line also
  // overwrites any state number the entry operation stored in m_resume.
  m_resume.state = kCivIdle;
}

void CCivilianScript::SaveStateForResume() {
  const int32_t state = m_state.state;
  // Self-preservation is itself an interruption, so m_resume already holds what came before it and
  // must not be overwritten. States without a branch below, such as kCivIdle, leave m_resume as it
  // is too.
  if (state != kCivSelfPreservation) {
    if (IsBehaviourHeldState(state)) {
      // A behaviour whose Disrupt() is false gets the civilian back after the interruption. If it
      // is true, or there is no behaviour, the civilian resumes in idle.
      if (m_state.behavior != nullptr && !m_state.behavior->Disrupt()) {
        m_resume.state = state;
        m_resume.behavior = m_state.behavior;
      } else {
        m_resume.state = kCivIdle;
      }
    } else if (state == kCivSorrow) {
      m_resume.state = kCivSorrow;
      m_resume.point = m_state.point;
      m_resume.value8_float = m_state.value8_float;
    } else if (state == kCivFollow) {
      m_resume.state = kCivFollow;
      m_resume.core = m_state.core;
      m_resume.has_follow_point = m_state.has_follow_point;
      m_resume.follow_flag = m_state.follow_flag;
      m_resume.value7 = m_state.value7;
    }
  }
  LeaveState();
  // Cleared only after LeaveState, which still needs the pointer to report to the behaviour or its
  // idle group.
  m_state.behavior = nullptr;
}

// --- Behaviours ---

bool CCivilianScript::HandleReaction(CCivBehavior* behavior) {
  const int32_t state = m_state.state;
  // A civilian that is down takes no behaviour and is not given back either; the caller learns
  // this from the false.
  if (state == kCivDown) return false;
  // Handing over the behaviour that already holds the civilian changes nothing, so its current
  // activity is not restarted.
  if (IsBehaviourHeldState(state) && behavior != nullptr && m_state.behavior == behavior) return false;
  // While spawning, disabled or suspended, the civilian only notes the request in m_resume. The
  // result is still true, because the request was taken.
  if (IsSpawning() || !IsEnabled() || m_bSuspended != 0) {
    if (behavior == nullptr) {
      m_resume.state = kCivIdle;
    } else {
      m_resume.behavior = behavior;
      m_resume.state = behavior->AsCivIdle() != nullptr ? kCivGroupIdle : kCivBehavior;
    }
    return true;
  }
  LeaveState();
  if (behavior != nullptr) {
    // Emotions count only together with reactions: a behaviour with Emotions on and Reactions off
    // gets both switched off.
    SetEmotions(behavior->Emotions() && behavior->Reactions());
    SetReactions(behavior->Reactions());
    CCivilianStateRecord record = RecordOf(behavior->AsCivIdle() != nullptr ? kCivGroupIdle : kCivBehavior);
    record.behavior = behavior;
    if (behavior->AsCivIdle() != nullptr) {
      DisarmEmotionWatch();
      EnterGroupIdle(record);
    } else {
      EnterBehavior(record);
    }
  } else {
    // With no behaviour in charge, both settings go back to their defaults, whatever the last
    // behaviour had chosen.
    m_bEmotions = 1;
    m_bReactions = 1;
    if (m_state.state <= kCivLastState) EnterIdle(RecordOf(kCivIdle));
  }
  // Must follow the entry, because ApplyAttitude looks at the new state and its behaviour to
  // decide whose side mask applies.
  ApplyAttitude();
  return true;
}

void CCivilianScript::ReleaseBehavior(CCivBehavior* behavior) {
  if (behavior == nullptr) return;
  // A behaviour can hold the civilian now or only be waiting in m_resume. In the second case the
  // current state goes on and just the pending return is dropped.
  if (IsBehaviourHeldState(m_state.state) && m_state.behavior == behavior) {
    HandleReaction(nullptr);
  } else if (m_resume.behavior == behavior) {
    m_resume.state = kCivNone;
    m_resume.behavior = nullptr;
  }
}

bool CCivilianScript::IsWithIdleGroup() const {
  // The range test relies on the group states being numbered without a gap from kCivGroupIdle to
  // kCivCellPhone; a new state placed between them would count as one.
  return m_state.state >= kCivGroupIdle && m_state.state <= kCivCellPhone && m_state.behavior != nullptr &&
         m_state.behavior->AsCivIdle() != nullptr;
}

CCivIdle* CCivilianScript::IdleGroup() const {
  return IsWithIdleGroup() ? m_state.behavior->AsCivIdle() : nullptr;
}

// --- The watches ---

void CCivilianScript::SetEmotions(bool on) {
  // Switching on only permits the watch; an entry operation arms it later. Switching off disarms
  // it at once.
  if ((m_bEmotions != 0) == on) return;
  m_bEmotions = on ? 1 : 0;
  if (!on) DisarmEmotionWatch();
}

void CCivilianScript::SetReactions(bool on) {
  if ((m_bReactions != 0) == on) return;
  m_bReactions = on ? 1 : 0;
  // Takes the emotion watch down as well, since DisarmWatches covers both.
  if (!on) DisarmWatches();
}

void CCivilianScript::ArmReactionWatch() {
  // LeaveState does not end the watch, so the flag keeps a move from idle to a behaviour from
  // scheduling the same callbacks twice. Code that cancels all entries of the script must clear
  // the flag by hand.
  if (m_bReactions == 0 || m_bReactionWatch != 0) return;
  ScheduleCallback(kOnShootingStartedCallback, m_bulletSoundTrigger, 0.0f);
  ScheduleCallback(kOnGrenadeCallback, m_grenadeTrigger, 0.0f);
  m_bReactionWatch = 1;
}

void CCivilianScript::ArmEmotionWatch() {
  if (m_bEmotions == 0 || m_bEmotionWatch != 0) return;
  if (IsWithIdleGroup()) ScheduleCallback(kOnSeeSoldiersCallback, CThreatTrigger::Create(Core()), 0.0f);
  m_bEmotionWatch = 1;
}

void CCivilianScript::DisarmEmotionWatch() {
  if (m_bEmotionWatch == 0) return;
  Cancel(kOnSeeSoldiersCallback);
  Cancel(kOnNearDownedCallback);
  m_bEmotionWatch = 0;
}

void CCivilianScript::DisarmWatches() {
  DisarmEmotionWatch();
  // The emotion watch is dropped above this test, so it goes even when the reaction watch was
  // never armed.
  if (m_bReactionWatch == 0) return;
  Cancel(kOnShootingStartedCallback);
  Cancel(kOnGrenadeCallback);
  m_bReactionWatch = 0;
}

void CCivilianScript::ApplyAttitude() {
  CAISoldier* soldier = Soldier();
  // A holding behaviour with its own side mask overrides the attitude entirely, so the attitude's
  // shared event is not touched either.
  if (IsBehaviourHeldState(m_state.state) && m_state.behavior != nullptr && m_state.behavior->HasSideMask()) {
    if (soldier != nullptr) soldier->threat_list.hostile_mask = m_state.behavior->GetSideMask();
    return;
  }
  // For example, a side mask of 0x2B loses bits 0 and 5 and becomes 0x0A; a hostile attitude then
  // adds 0x41, which gives 0x4B. Without a soldier the mask is 0 and is not stored.
  uint32_t mask = soldier != nullptr ? CSideRelations::Get().GetHostileMask(soldier->side) & ~kClearedSides : 0;
  uint32_t event_key = 0;
  switch (m_attitude) {
    case kCivHostile:
      mask |= kAngrySides;
      event_key = kEventAngry;
      break;
    case kCivUnfriendly:
      mask |= kAngrySides;
      event_key = kEventDisgust;
      break;
    case kCivNeutral:
    case kCivFriendly:
      break;
    case kCivEnamored:
      mask |= kAngrySides;
      break;
    default:
      // An attitude outside the enumeration leaves the hostile mask and the event as they are.
      return;
  }
  if (soldier != nullptr) soldier->threat_list.hostile_mask = mask;
  // Neutral, friendly and enamored civilians stop here, and an event taken for an earlier attitude
  // stays held.
  if (event_key == 0) return;
  const CCinematicEvent* held = CCinematicHandle::Resolve(m_sharedEvent);
  // The right event is still running, so it is kept; repeated calls, such as one after each
  // behaviour change, do not start it over.
  if (held != nullptr && held->name_hash == event_key && held->finished == 0) return;
  // Acquire writes the new handle into m_sharedEvent, so the old one is copied first; without the
  // copy its hold could no longer be released.
  CCinematicHandle old = m_sharedEvent;
  CSharedEvent::Acquire(m_sharedEvent, event_key);
  if (CCinematicHandle::IsValid(old)) CCinematicHandle::Release(old);
}

void CCivilianScript::SetAttitude(int32_t attitude) {
  m_attitude = attitude;
  // Clears the watch flag, which would otherwise stop ArmEmotionWatch when idle is entered again
  // on the next line.
  DisarmEmotionWatch();
  if (m_state.state == kCivIdle) EnterIdle(RecordOf(kCivIdle));
  ApplyAttitude();
}

// --- Entry operations of the core states ---

void CCivilianScript::EnterNone(const CCivilianStateRecord&) {
  LeaveState();
  DisarmWatches();
  SetStateNumber(kCivNone);
}

void CCivilianScript::EnterInactive(const CCivilianStateRecord&) {
  if (CAIActor* actor = GetActor()) actor->CancelActions(true, nullptr, false, 0, 1);
  // Clears by script instead of by state, so LeaveState is not needed and m_prevState keeps its
  // value.
  CScriptManager::Get().CancelEntriesFor(this);
  // Every pending callback went: no watch is armed any more.
  m_bReactionWatch = 0;
  m_bEmotionWatch = 0;
  SetStateNumber(kCivInactive);
}

void CCivilianScript::EnterIdle(const CCivilianStateRecord&) {
  // Has to come before the number is stored, since LeaveState picks the callbacks to cancel from
  // the old number.
  LeaveState();
  ArmReactionWatch();
  ArmEmotionWatch();
  SetStateNumber(kCivIdle);
}

void CCivilianScript::JoinBehavior(CCivBehavior* behavior) {
  // The old behaviour must hear of the departure before its pointer is overwritten. With a null
  // behaviour the function ends early and the emotion and reaction settings stay unchanged.
  LeaveState();
  m_state.behavior = behavior;
  if (behavior == nullptr) return;
  behavior->OnCivilianJoined(Core());
  SetEmotions(behavior->Emotions() && behavior->Reactions());
  SetReactions(behavior->Reactions());
}

void CCivilianScript::EnterBehavior(const CCivilianStateRecord& record) {
  CCivBehavior* behavior = record.behavior;
  JoinBehavior(behavior);
  // Without a behaviour nothing forbids reactions, so the watches are armed as in idle, subject to
  // their own settings.
  if (behavior == nullptr || behavior->Reactions()) {
    ArmReactionWatch();
    ArmEmotionWatch();
  } else {
    DisarmWatches();
  }
  SetStateNumber(kCivBehavior);
}

void CCivilianScript::EnterGroupIdle(const CCivilianStateRecord& record) {
  JoinBehavior(record.behavior);
  DisarmEmotionWatch();
  ArmReactionWatch();
  ArmEmotionWatch();
  if (CAISoldier* soldier = Soldier()) soldier->RefreshMoveState(0);
  // The next idle step waits for the civilian to stop being busy, so an action still running is
  // not cut off by it.
  ScheduleCallback(kOnIdleBehaviorCallback, CTrigger(MakeNotExpression(CBusyTrigger::Create(Core(), true))), 0.0f);
  SetStateNumber(kCivGroupIdle);
}

void CCivilianScript::EnterDown(const CCivilianStateRecord&) {
  LeaveState();
  // LeaveState has done the old state's own clean-up, such as leaving a conversation; this removes
  // what outlives a state, including both watches, so their flags are reset below.
  CScriptManager::Get().CancelEntriesFor(this);
  m_bReactionWatch = 0;
  m_bEmotionWatch = 0;
  for (CTrigger* trigger : {&m_downTrigger, &m_busyTrigger, &m_grenadeTrigger, &m_bulletSoundTrigger})
    if (trigger->Get() != nullptr) trigger->Get()->SetActive(false);
  // When the grenade wait is only parked in m_resume, LeaveState has handled a different state and
  // not cleared the marker, so it is cleared here.
  if (m_resume.state == kCivGrenadeWait) ClearSourceMarker();
  SetStateNumber(kCivDown);
}

void CCivilianScript::EnterGrenadeWait(const CCivilianStateRecord&) {
  LeaveState();
  ScheduleCallback(kOnGrenadeCallback, m_grenadeTrigger, 0.0f);
  SetStateNumber(kCivGrenadeWait);
}

// --- Resume callbacks ---

bool CCivilianScript::OnIdle() {
  // ReleaseBehavior leaves kCivNone when a parked behaviour lets go; this turns it into idle
  // instead of replaying an empty state.
  if (m_resume.state == kCivNone) {
    EnterIdle(RecordOf(kCivIdle));
  } else {
    ResumeNow();
  }
  return false;
}

bool CCivilianScript::OnNextState() {
  ResumeNow();
  return false;
}

bool CCivilianScript::OnMoveDone() {
  // Does the same as OnNextState, but as a separate callback it can be cancelled when kCivMove is
  // left.
  ResumeNow();
  return false;
}

bool CCivilianScript::OnDown() {
  // The record passed is m_state itself, which LeaveState changes during the call. EnterDown
  // ignores it; an override that reads it would see the changed number.
  EnterDown(m_state);
  return false;
}

// --- Saved state ---

void CCivilianScript::Serialize(CBitStream& stream, int pass) {
  CGroupMemberScript::Serialize(stream, pass);
  // Both records take part in each pass. If the first fails, the second is not tried and the rest
  // of this pass is skipped.
  if (!m_state.Serialize(stream, pass) || !m_resume.Serialize(stream, pass)) {
    NoteScriptLoadFault(GetClassName());
    return;
  }
  if (pass == 2) {
    WriteObjectRef(stream, m_pSource);
    CCinematicHandle::Write(m_sharedEvent, stream);
  } else if (pass == 3) {
    m_pSource = ReadObjectRefAs<CCore>(stream);
    CCinematicHandle::Read(m_sharedEvent, stream);
  }
  if (pass == 2 || pass == 3) {
    // The four triggers the states wait on: the loaded script holds the very
    // expressions its restored callbacks wait on.
    m_downTrigger.Serialize(stream, pass);
    m_bulletSoundTrigger.Serialize(stream, pass);
    m_grenadeTrigger.Serialize(stream, pass);
    m_busyTrigger.Serialize(stream, pass);
  } else if (pass == 4) {
    stream.WriteBits(static_cast<uint32_t>(m_prevState), 8);
    stream.WriteBits(static_cast<uint32_t>(m_attitude), 8);
    stream.WriteBool(m_bReactions != 0);
    stream.WriteBool(m_bReactionWatch != 0);
    stream.WriteBool(m_bSuspended != 0);
    // Kept beyond the reaction flags: a load neither schedules the soldier
    // watch twice nor turns "Emotions off" back on, and the follow action
    // is still reached.
    stream.WriteBool(m_bEmotions != 0);
    stream.WriteBool(m_bEmotionWatch != 0);
    m_action.Serialize(stream, pass);
  } else if (pass == 5) {
    // Eight bits read as unsigned give 0 to 255, so checking the upper bound is enough: an
    // attitude of 7 is above kCivEnamored (4) and is refused. The locals keep both members
    // unchanged in that case.
    const int32_t prev = static_cast<int32_t>(stream.ReadBits(8));
    const int32_t attitude = static_cast<int32_t>(stream.ReadBits(8));
    if (prev > kCivLastState || attitude > kCivEnamored) {
      NoteScriptLoadFault(GetClassName());
      return;
    }
    m_prevState = prev;
    m_attitude = attitude;
    // The flags must be read in the order pass 4 writes them; they carry no tags, so a swap would
    // silently exchange their meanings.
    m_bReactions = stream.ReadBool() ? 1 : 0;
    m_bReactionWatch = stream.ReadBool() ? 1 : 0;
    m_bSuspended = stream.ReadBool() ? 1 : 0;
    m_bEmotions = stream.ReadBool() ? 1 : 0;
    m_bEmotionWatch = stream.ReadBool() ? 1 : 0;
    if (!CAIActionHandle::ReadChecked(stream, m_action)) NoteScriptLoadFault(GetClassName());
  }
}
