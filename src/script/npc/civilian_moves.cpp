// The civilian script's scripted moves (a walk for derived scripts, a turn
// and a clip), its sorrow at a point and its following of a leader; each
// returns to the saved state when its action ends.
#include <bit>

#include "ai/actions/ai_action_manager.h"
#include "ai/actions/unit_actions.h"
#include "ai/ai_actor.h"
#include "ai/ai_soldier.h"
#include "characters/human.h"
#include "core/debug/log.h"
#include "script/action_trigger.h"
#include "script/logical_expressions.h"
#include "script/npc/civilian_script.h"
#include "script/unit_state_triggers.h"
#include "world/core.h"

namespace {

// Every follow started in EnterFollow uses this distance, whether it was ordered through
// FollowUnit or chosen by an enamored civilian.
constexpr float kFollowDistance = 5.0f;

// A pose of -1 stands for the character's present pose: with the character in pose 3, -1 gives 3
// and 2 stays 2. Without a character the -1 is returned unchanged.
int32_t PoseOr(int32_t pose, const CHuman* character) {
  return pose == -1 && character != nullptr ? character->Pose() : pose;
}

}  // namespace

// --- State 10: a walk along a soldier path ---

void CCivilianScript::EnterMove(const CCivilianStateRecord& record) {
  // The old state is left before the new fields are written. OnMove takes no arguments and reads
  // them from m_state, so they must be in place before it is called.
  LeaveState();
  m_state.point = record.point;
  m_state.direction = record.direction;
  m_state.value8 = record.value8;
  m_state.value9 = record.value9;
  SetStateNumber(kCivMove);
  OnMove();
}

bool CCivilianScript::OnMove() {
  // Here value8 is the move kind and value9 the end pose. Other states use the same two fields
  // differently.
  const CAIActionHandle handle = QueuePath(m_state.point, m_state.direction, m_state.value8, m_state.value9);
  if (CAIActor* actor = GetActor(); actor != nullptr && handle.slot >= 0)
    actor->AddAction(handle, kOwnChannel, nullptr, false);
  // Scheduled even if no path could be queued. The civilian is then simply not busy, and the
  // script goes on instead of staying in this state.
  ScheduleCallback(kOnMoveDoneCallback, CTrigger(MakeNotExpression(m_busyTrigger)), 0.0f);
  return false;
}

// --- State 11: a turn, then a clip (entered by derived scripts only) ---

bool CCivilianScript::OnFace() {
  // First half of the turn and clip: OnAnim follows once the unit is idle, so the clip does not
  // start during the turn.
  SetLookDirection(m_state.direction);
  ScheduleCallback(kOnAnimCallback, CIdleTrigger::Create(Core(), true), 0.0f);
  return false;
}

bool CCivilianScript::OnAnim() {
  if (CHuman* character = Character()) {
    // value7 holds the hash of the clip, value8 and value9 its two poses, each of which may be -1
    // for the present one. Without a character the clip is skipped and the wait for the next state
    // is still set.
    character->PlayActionClip(static_cast<uint32_t>(m_state.value7), 0, PoseOr(m_state.value8, character),
                              PoseOr(m_state.value9, character), false, false, nullptr);
  }
  ScheduleCallback(kOnNextStateCallback, CIdleTrigger::Create(Core(), true), 0.0f);
  return false;
}

// --- State 15: sorrow ---

void CCivilianScript::StartSorrow(const Vector3& point, float end_time) {
  // During self-preservation or suspension the sorrow is written into the resume record and is
  // taken up when the civilian resumes. Entering it now would break off the reaction.
  if (m_state.state == kCivSelfPreservation || m_bSuspended != 0) {
    m_resume.state = kCivSorrow;
    m_resume.point = point;
    m_resume.value8_float = end_time;
    return;
  }
  SetEmotions(false);
  CCivilianStateRecord record;
  record.state = kCivSorrow;
  record.point = point;
  record.value8_float = end_time;
  EnterSorrow(record);
}

void CCivilianScript::EnterSorrow(const CCivilianStateRecord& record) {
  LeaveState();
  ArmReactionWatch();
  m_state.point = record.point;
  m_state.value8_float = record.value8_float;
  // Stays empty when there is no soldier. The callback below is scheduled on it all the same, so
  // the state has a way out.
  CAIActionHandle handle;
  if (CAISoldier* soldier = Soldier()) {
    CAICivilianSorrowActionRequest request(soldier, record.point, record.value8_float);
    handle = CAICivilianSorrowAction::Queue(request);
    if (handle.slot >= 0) soldier->AddAction(handle, kOwnChannel, nullptr, false);
  }
  ScheduleCallback(kOnIdleCallback, CActionTrigger::Create(handle), 0.0f);
  SetStateNumber(kCivSorrow);
}

// --- State 16: following a leader ---

void CCivilianScript::FollowUnit(CCore* leader, bool flag, int32_t value) {
  // While the civilian protects itself or is suspended, a new leader goes into the resume record
  // only. A null leader changes nothing there.
  if (m_state.state == kCivSelfPreservation || m_bSuspended != 0) {
    if (leader == nullptr) return;
    m_resume.state = kCivFollow;
    m_resume.core = leader;
    // Clears a hold point from an earlier follow, which would otherwise keep the civilian away
    // from its new leader.
    m_resume.has_follow_point = 0;
    m_resume.follow_flag = flag ? 1 : 0;
    m_resume.value7 = value;
    return;
  }
  if (leader == nullptr) {
    // A null leader ends the following. The resume record has to forget it too, or ResumeNow would
    // lead straight back into it.
    if (m_resume.state == kCivFollow) m_resume.state = kCivIdle;
    if (m_state.state == kCivFollow) {
      // Ordering the follow switched reactions off, so they are switched on again before the
      // former state is resumed.
      m_bReactions = 1;
      ResumeNow();
    }
    return;
  }
  SetReactions(false);
  SetEmotions(false);
  // Saves the state the civilian is in now, before EnterFollow overwrites it, so that there is
  // something to return to when the follow ends.
  SaveStateForResume();
  CCivilianStateRecord record;
  record.state = kCivFollow;
  record.core = leader;
  record.follow_flag = flag ? 1 : 0;
  record.value7 = value;
  EnterFollow(record);
}

void CCivilianScript::EnterFollow(const CCivilianStateRecord& record) {
  LeaveState();
  ArmReactionWatch();
  m_pSource = record.core;
  m_state.core = record.core;
  m_state.has_follow_point = record.has_follow_point;
  m_state.follow_flag = record.follow_flag;
  m_state.value7 = record.value7;
  // Drops the former follow's id first. If no new action is queued below, m_action must not go on
  // naming the old one, since SetFollowPoint looks the action up through it.
  m_action.id = 0;
  const CAIActor* leader = record.core != nullptr ? record.core->ai_actor : nullptr;
  CAISoldier* soldier = Soldier();
  if (leader != nullptr && leader->AsSoldier() != nullptr && soldier != nullptr) {
    CAICivilianFollowActionRequest request(soldier, leader->GetUnit(), kFollowDistance, record.follow_flag != 0,
                                           static_cast<uint32_t>(record.value7));
    m_action = CAICivilianFollowAction::Queue(request);
    if (m_action.slot >= 0) {
      soldier->AddAction(m_action, kOwnChannel, nullptr, false);
      // A follow taken up from the resume record may carry a hold point. It is given to the new
      // action here, because SetFollowPoint could only note it while no follow was running.
      if (record.has_follow_point != 0) {
        m_state.point = record.point;
        if (auto* follow = dynamic_cast<CAICivilianFollowAction*>(CAIActionManager::Get().Find(m_action)))
          follow->SetHoldPoint(&record.point);
      }
    }
    LOG_INFO(logcat::kScript, "civilian %08X: follows %08X at %.1f (flag %d, value %d)", NameHash(),
             record.core->entity_id, static_cast<double>(kFollowDistance), record.follow_flag, record.value7);
  }
  ScheduleCallback(kOnIdleCallback, CActionTrigger::Create(m_action), 0.0f);
  SetStateNumber(kCivFollow);
}

// A null point sends the civilian back to following its leader. With a follow running, both the
// record and the action are updated; with one waiting in the resume record, only the record is. In
// other cases the call has no effect.
void CCivilianScript::SetFollowPoint(const Vector3* point) {
  if (m_state.state == kCivFollow) {
    m_state.has_follow_point = point != nullptr ? 1 : 0;
    if (point != nullptr) m_state.point = *point;
    // The running follow keeps to the point instead of its leader.
    if (auto* follow = dynamic_cast<CAICivilianFollowAction*>(CAIActionManager::Get().Find(m_action)))
      follow->SetHoldPoint(point);
    return;
  }
  if (m_resume.state == kCivFollow) {
    m_resume.has_follow_point = point != nullptr ? 1 : 0;
    if (point != nullptr) m_resume.point = *point;
  }
}
