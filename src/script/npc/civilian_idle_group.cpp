// The civilian script inside a civilian idle group: the idle step (wander,
// stand and look for a partner, or phone), the conversation (joining,
// turning or walking to the partner, the gestures while the others listen,
// leaving) and the phone call's clip sequences. Every draw below comes from
// the mission scripts' generator, in the order written, whether its value
// is used or not: the generators are compared between consoles.
#include <cmath>
#include <cstring>

#include "ai/actions/ai_action_manager.h"
#include "ai/ai_actor.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "ai/ai_tuning.h"
#include "characters/animation/anim_command.h"
#include "characters/civilian.h"
#include "characters/human.h"
#include "core/debug/log.h"
#include "core/math/vector_ops.h"
#include "core/text/crc_string.h"
#include "script/actions/civ_behaviour.h"
#include "script/cinematic_triggers.h"
#include "script/logical_expressions.h"
#include "script/npc/civilian_script.h"
#include "script/proximity_triggers.h"
#include "script/script_manager.h"
#include "script/timer_trigger.h"
#include "script/unit_state_triggers.h"
#include "world/core.h"

// OnSpeak indexes this table with a draw below kGestureCount, so the order decides which gesture a
// given draw plays. A shorter list would still compile but leave null names at the end, which
// PlaySceneClip would then hash.
const char* const CCivilianScript::kGestures[kGestureCount] = {
    "civ_HCon_gen1",          "civ_HCon_nervous1",           "civ_HCon_strong1", "civ_HCon_generalAgreement1",
    "civ_HCon_Disagreement1", "civ_HCon_strongDisagreement1", "civ_HCon_distain1"};

namespace {

// PlaySceneClip recognises this name by its text and queues the clip as a loop. It is both the
// listeners' clip and the hold behind each gesture.
constexpr const char* kConversationListenLoop = "civ_HCon_idle";
// 2 pi as the float the wander retries use.
constexpr float kWanderTwoPi = 6.2831855f;

uint32_t IdleDrawBelow(uint32_t bound) { return CivDrawBelow(bound); }
float IdleDrawFraction() { return CivDrawFraction(); }

CTrigger IdleStepTimer(float seconds) { return CTrigger(CTimerTrigger::Create(seconds, false, true, false)); }
// Holds once the unit is no longer busy, which is how the steps below wait for a path to end.
CTrigger IdleNotBusy(const CCore* core) { return CTrigger(MakeNotExpression(CBusyTrigger::Create(core, true))); }

// A shared event is running under the key.
bool HoldsRunningEvent(const CCinematicHandle& handle, uint32_t key) {
  // The key has to be compared as well: the handle may still resolve to the other call event, or
  // to one that has finished.
  const CCinematicEvent* event = CCinematicHandle::Resolve(handle);
  return event != nullptr && event->name_hash == key && event->finished == 0;
}

}  // namespace

// A negative slot means that nothing was queued. Callers can therefore pass the result of
// QueuePath on without testing it.
void CCivilianScript::GiveAction(const CAIActionHandle& handle) {
  CAIActor* actor = GetActor();
  if (actor != nullptr && handle.slot >= 0) actor->AddAction(handle, kOwnChannel, nullptr, false);
}

// Returns false when the character or clip is missing or the clip is refused. The duration is
// zeroed first, so a caller that waits for the clip's length still has a usable number: OnIdleCell
// then waits for its drawn fraction alone.
bool CCivilianScript::PlaySceneClip(const char* clip, const char* hold, float* duration) {
  if (duration != nullptr) *duration = 0.0f;
  CHuman* character = Character();
  const uint32_t hash = CrcString(0, clip);
  const ClipHandle handle = character != nullptr ? character->FindClip(hash) : ClipHandle{};
  LOG_INFO(logcat::kScript, "civilian %08X plays %s%s", NameHash(), clip, handle.IsNull() ? " (no clip)" : "");
  if (handle.IsNull()) return false;
  if (duration != nullptr) *duration = handle.track->length;
  if (hold == nullptr && std::strcmp(clip, kConversationListenLoop) == 0) {
    // The listeners' loop itself.
    character->QueueAnimation(anim_kind::kSceneLoop, -1, 1.0f, 1.0f, handle, 0.0f, 1.0f, 1.0f, ClipHandle{});
    return true;
  }
  // The present pose is passed for both pose arguments.
  const int32_t pose = character->Pose();
  if (!character->PlayActionClip(hash, 0, pose, pose, true, true, nullptr)) return false;
  // The hold loop is queued after the clip, so the character falls into it when the gesture ends.
  // A missing loop does not change the result, since the clip itself was accepted.
  if (hold != nullptr) {
    const ClipHandle loop = character->FindClip(CrcString(0, hold));
    if (!loop.IsNull())
      character->QueueAnimation(anim_kind::kSceneLoop, -1, 1.0f, 1.0f, loop, 0.0f, 1.0f, 1.0f, ClipHandle{});
  }
  return true;
}

// The cast yields null both for no character and for one that is not a CCivilian, and nothing is
// played then. The pose asked for is the one the civilian already has.
void CCivilianScript::PlayStandingIdle() {
  LOG_INFO(logcat::kScript, "civilian %08X plays IDLE_STD", NameHash());
  if (auto* civilian = dynamic_cast<CCivilian*>(Character())) civilian->ChangePose(civilian->Pose(), 0, 0, 0, 0.0f, 1.0f);
}

// --- The idle step ---

bool CCivilianScript::OnIdleBehavior() {
  // Back to group idle when an activity or a reaction left it.
  if (m_state.state != kCivGroupIdle) {
    // This is also how talks and phone calls end: their timers schedule this same callback, which
    // finds another state number and goes back to group idle. No activity is chosen in this call.
    CCivilianStateRecord record = m_state;
    record.state = kCivGroupIdle;
    EnterGroupIdle(record);
    return false;
  }
  ArmEmotionWatch();
  // Stand may have left a wait for a partner. OnConverse checks the partner's state and not this
  // civilian's, so a wait left running could start a talk in the middle of a walk or a call.
  Cancel(kOnConverseCallback);
  CCivIdle* group = IdleGroup();
  if (group == nullptr) return false;
  const int32_t activity = group->ChooseIdleActivity();
  LOG_INFO(logcat::kScript, "civilian %08X: idle activity %d", NameHash(), activity);
  if (activity == CCivIdle::kWalk) {
    Wander(*group);
  } else if (activity == CCivIdle::kPhone) {
    EnterCellPhone(m_state);
  } else {
    Stand(*group);
  }
  return false;
}

// Tries the group's pick first, then random points around it, up to kWanderTries candidates. The
// next idle step is scheduled whether or not a path was given, so a crowded place does not stop
// the cycle.
void CCivilianScript::Wander(CCivIdle& group) {
  Vector3 facing = GetLookDirection();
  bool run = false;
  group.PickWanderPoint(m_state.point, facing, run);
  // Retries are measured from this first pick and not from the last failure, so repeated misses
  // cannot drift away from the group's choice.
  const Vector3 first = m_state.point;
  CAISoldier* soldier = Soldier();
  const CAITuning& tuning = CAITuning::Get();
  const float clearance = tuning.Float(kAITuningFormationEdgeSelectionSnapDistance);
  const float spacing = tuning.Float(kAITuningFormationLineFormationSpacing);
  int failures = 0;
  for (int attempt = 0; attempt < kWanderTries; ++attempt) {
    // The list is built anew for each attempt and stays empty without a reserving squad.
    CList<Vector3> reserved;
    if (soldier != nullptr) {
      if (const CAISquad* squad = soldier->GetReservingSquad()) CAITeam::CollectReservedPositions(squad, reserved);
    }
    // A free place within the line spacing of the candidate (on rings of
    // the snap distance), clear of the team's reserved places.
    const bool free = soldier != nullptr &&
                      CAISoldier::FindFreePositionOnRings(m_state.point, spacing, clearance, &reserved, soldier);
    if (free) {
      GiveAction(QueuePath(m_state.point, facing, run ? 1 : 0, 0));
      break;
    }
    ++failures;
    // The next candidate lies 1 to 4 from the first one, at its height; the
    // two draws are made after the last failed test too.
    const float r = IdleDrawFraction();
    // r sets the distance and s the angle. Swapping the two draws would use up as many numbers but
    // send the civilian elsewhere.
    const float s = IdleDrawFraction();
    const float radius = 3.0f * r + 1.0f;
    // With r = 0.5 and s = 0.25 the radius is 2.5 and the angle a quarter turn. The cosine is
    // about 0 and the sine 1, so the candidate lies 2.5 from the first point along z.
    m_state.point = Vector3{first.x + std::cos(kWanderTwoPi * s) * radius, first.y, first.z + std::sin(kWanderTwoPi * s) * radius};
  }
  if (failures == kWanderTries)
    LOG_INFO(logcat::kScript, "civilian %08X: no free place to wander to", NameHash());
  // The callback waits for the unit to stop being busy, so a path given above is walked to its end
  // before the next activity is drawn.
  ScheduleCallback(kOnIdleBehaviorCallback, IdleNotBusy(Core()), 0.0f);
}

// Arms two waits: one for a partner coming within kConversationRadius, and a timer that ends the
// standing in any case. The partner wait is left out when the previous state was a conversation,
// so a civilian does not go from one talk straight into the next.
void CCivilianScript::Stand(CCivIdle& group) {
  if (group.HaveConversation() && m_prevState != kCivConverse) {
    const CCore* core = Core();
    if (const CGroupManager::Group* partners = group.FindConversationPartner(); partners != nullptr && core != nullptr)
      ScheduleCallback(kOnConverseCallback,
                       CProximityTrigger::Create(partners->name_hash, kConversationRadius, core->entity_id), 0.0f);
  }
  ScheduleCallback(kOnIdleBehaviorCallback, IdleStepTimer(kStandSeconds), 0.0f);
}

// --- The conversation ---

bool CCivilianScript::OnConverse() {
  // The partner is the unit that made the proximity trigger fire. It is read from the expression
  // firing now, so this method makes sense only as that trigger's callback.
  CExpression* firing = CScriptManager::Get().GetFiringExpression();
  CCore* partner = firing != nullptr ? firing->GetUnit() : nullptr;
  const CCivilianScript* other = CivilianScriptOf(partner);
  // The partner may have begun a walk out of group idle, a call or a talk since the wait was
  // armed. On refusal the timer set by Stand still brings the next idle step.
  if (other == nullptr || other == this || other->State().state != kCivGroupIdle) return false;
  CCivilianStateRecord record;
  record.state = kCivConverse;
  record.core = partner;
  record.behavior = m_state.behavior;
  EnterConverse(record);
  return false;
}

// Takes the other civilian in only from the states between group idle and the phone call, and only
// if a civilian idle group holds it. One that is fleeing or following stays out.
void CCivilianScript::PullIntoConversation(CCivilianScript* other, CCore* partner) {
  if (other == nullptr || other->m_state.state < kCivGroupIdle || other->m_state.state > kCivCellPhone) return;
  if (other->m_state.behavior == nullptr || other->m_state.behavior->AsCivIdle() == nullptr) return;
  // EnterConverse takes the partner from the record, so the core is set before the copy is made.
  other->m_state.core = partner;
  const CCivilianStateRecord record = other->m_state;
  other->EnterConverse(record);
}

// Three cases follow from the partner's conversation. Without one, this civilian starts it, pulls
// the partner in and turns on the spot. With one member or fewer, it walks up and joins. With two
// or more it gets no path and is not added, and OnSpeak later sends it back to group idle.
void CCivilianScript::EnterConverse(const CCivilianStateRecord& record) {
  LeaveState();
  ArmReactionWatch();
  ArmEmotionWatch();
  m_state.behavior = record.behavior;
  m_state.core = record.core;
  CCivIdle* group = record.behavior != nullptr ? record.behavior->AsCivIdle() : nullptr;
  CCore* own = Core();
  CCore* partner = record.core;
  const CAIActor* partner_actor = partner != nullptr ? partner->ai_actor : nullptr;
  CCivConversationRecord* conversation = nullptr;
  if (group != nullptr && own != nullptr && partner_actor != nullptr) {
    const Vector3 o = GetPosition();
    const Vector3 p = partner_actor->GetPosition();
    conversation = group->FindConversation(partner);
    if (conversation == nullptr) {
      // The conversation must exist before the partner is pulled in. The partner runs this same
      // method, finds the talk under this civilian and takes the joining branch, which ends the
      // recursion.
      group->StartConversation(own);
      PullIntoConversation(CivilianScriptOf(partner), own);
      conversation = group->FindConversation(own);
      // Turn towards the middle between the two, on the spot.
      const Vector3 middle{(o.x + p.x) * 0.5f, (o.y + p.y) * 0.5f, (o.z + p.z) * 0.5f};
      // The middle lies in the same direction as the partner. From (0, 0, 0) with the partner at
      // (4, 0, 0), the vector is (2, 0, 0) and the facing (1, 0, 0). The path's goal is the
      // civilian's own position, so only the turn remains.
      const Vector4 toward{middle.x - o.x, middle.y - o.y, middle.z - o.z, 0.0f};
      Vector4 facing{0.0f, 0.0f, 0.0f, 0.0f};
      Vec3FlatUnitVector(&facing, &toward);
      GiveAction(QueuePath(o, Vector3{facing.x, facing.y, facing.z}, 0, 0));
      LOG_INFO(logcat::kScript, "civilian %08X starts a conversation with %08X", NameHash(), partner->entity_id);
    } else if (conversation->members.size() <= 1) {
      // Walk up to 2.0 short of the partner, at the own height.
      const float dx = p.x - o.x;
      const float dz = p.z - o.z;
      const float d = std::sqrt(dx * dx + dz * dz);
      // Two civilians on the same spot have no direction between them. The fixed +z avoids a
      // division by zero.
      const Vector3 u = d > 0.0f ? Vector3{dx / d, 0.0f, dz / d} : Vector3{0.0f, 0.0f, 1.0f};
      // The gap is 2.0, so at a distance of 6 the civilian walks 4 forward. At a distance of 1 the
      // value is -1 and it backs away until the gap is reached.
      const float along = d - kConversationGap;
      GiveAction(QueuePath(Vector3{o.x + u.x * along, o.y, o.z + u.z * along}, u, 0, 0));
      // Joining counts from here and not from the arrival, so a third civilian already sees two
      // members while this one is still walking.
      conversation->members.push_back(own);
      LOG_INFO(logcat::kScript, "civilian %08X joins the conversation of %08X", NameHash(), partner->entity_id);
    }
  }
  if (CAISoldier* soldier = Soldier()) soldier->RefreshMoveState(0);
  // Speaking starts on the conversation event's cue once the civilian
  // stands; without a running event, as soon as it stands.
  const CCinematicHandle event = conversation != nullptr ? conversation->event : CCinematicHandle{};
  if (CCinematicHandle::Resolve(event) != nullptr) {
    // Both conditions must hold: the event's cue has come and the civilian has finished its turn
    // or walk. Speaking earlier would queue clips into the movement.
    ScheduleCallback(kOnSpeakCallback,
                     CTrigger(MakeAndExpressionRef(CExpressionRef(CCinematicLoadedTrigger::Create(event.id).Get()),
                                                   IdleNotBusy(own))),
                     0.0f);
  } else {
    ScheduleCallback(kOnSpeakCallback, IdleNotBusy(own), 0.0f);
  }
  // Limits the length of the talk. When it fires, OnIdleBehavior finds the converse state and
  // returns the civilian to group idle.
  ScheduleCallback(kOnIdleBehaviorCallback, IdleStepTimer(kConversationSeconds), 0.0f);
  SetStateNumber(kCivConverse);
}

// Runs every kSpeakSeconds during the talk and acts on the head of the animation queue. An idle
// character gets the listening loop, one already in a loop or hold makes a gesture, and one
// playing something else is left alone until the next round.
bool CCivilianScript::OnSpeak() {
  CCivIdle* group = IdleGroup();
  CCivConversationRecord* conversation = group != nullptr ? group->FindConversation(Core()) : nullptr;
  if (conversation == nullptr) {
    // Joined a talk that was already full, or lost it: back to the group.
    if (group != nullptr) EnterGroupIdle(m_state);
    return false;
  }
  const CHuman* character = Character();
  const CAnimCommand* head = character != nullptr ? character->QueueHead() : nullptr;
  const int32_t kind = head != nullptr ? head->kind : -1;
  if (kind == anim_kind::kHold || kind == anim_kind::kSceneLoop) {
    // A civilian left alone is noticed here, between gestures, so a gesture in progress is played
    // out first.
    if (conversation->members.size() <= 1) {
      LOG_INFO(logcat::kScript, "civilian %08X: nobody left to talk to", NameHash());
      EnterGroupIdle(m_state);
      return false;
    }
    PlaySceneClip(kGestures[IdleDrawBelow(kGestureCount)], kConversationListenLoop, nullptr);
  } else if (kind == anim_kind::kIdle) {
    PlaySceneClip(kConversationListenLoop, nullptr, nullptr);
  }
  ScheduleCallback(kOnSpeakCallback, IdleStepTimer(kSpeakSeconds), 0.0f);
  return false;
}

// --- The phone call ---

void CCivilianScript::EnterCellPhone(const CCivilianStateRecord& record) {
  LeaveState();
  ArmReactionWatch();
  ArmEmotionWatch();
  m_state.behavior = record.behavior;
  // A draw of 1 selects EVENT_Cell and OnStartCell, a draw of 0 EVENT_Cell2 and OnStartCell2.
  // Event and callback have to stay paired, as each start method has its own clips and loop.
  const bool first = IdleDrawBelow(2) == 1;
  const uint32_t key = first ? kEventCell : kEventCell2;
  const uint32_t start = first ? kOnStartCellCallback : kOnStartCell2Callback;
  LOG_INFO(logcat::kScript, "civilian %08X takes a call (%s)", NameHash(), first ? "EVENT_Cell" : "EVENT_Cell2");
  // Set before the event is looked at, because the start methods may be called directly below and
  // the method returns right after them.
  SetStateNumber(kCivCellPhone);
  // An event still running under the drawn key is kept, and the call starts without waiting for
  // its cue.
  if (HoldsRunningEvent(m_sharedEvent, key)) {
    first ? OnStartCell() : OnStartCell2();
    return;
  }
  // Acquire writes into m_sharedEvent, so the former handle is copied first. Without the copy it
  // could no longer be released.
  CCinematicHandle old = m_sharedEvent;
  CSharedEvent::Acquire(m_sharedEvent, key);
  if (CCinematicHandle::IsValid(old)) CCinematicHandle::Release(old);
  if (CCinematicHandle::Resolve(m_sharedEvent) == nullptr) {
    // No call event to wait for: the call starts at once, without one.
    first ? OnStartCell() : OnStartCell2();
    return;
  }
  ScheduleCallback(start, CCinematicLoadedTrigger::Create(m_sharedEvent.id), 0.0f);
}

// Queues the opening clips in order, with the dialling clip in one of two draws. Two timers then
// run side by side: one starts the talking loop, the other ends the call.
bool CCivilianScript::OnStartCell() {
  PlaySceneClip("civ_retrieve_cell", nullptr, nullptr);
  if (IdleDrawBelow(2) == 1) PlaySceneClip("Civ_dial_cell", nullptr, nullptr);
  PlaySceneClip("Civ_retrieve_to_cell1", nullptr, nullptr);
  ScheduleCallback(kOnIdleCellCallback, IdleStepTimer(kFirstCellLoopSeconds), 0.0f);
  const float r = IdleDrawFraction();
  // The call lasts between one and two times kCallSeconds: a draw of 0.5 gives 1.5 times.
  // OnIdleBehavior then leaves the phone state.
  ScheduleCallback(kOnIdleBehaviorCallback, IdleStepTimer((r + 1.0f) * kCallSeconds), 0.0f);
  return false;
}

// The counterpart of OnStartCell for the second event. It makes the same draws in the same order
// but hands over to OnIdleCell2.
bool CCivilianScript::OnStartCell2() {
  PlaySceneClip("civ_retrieve_cell", nullptr, nullptr);
  if (IdleDrawBelow(2) == 1) PlaySceneClip("Civ_dial_cell", nullptr, nullptr);
  PlaySceneClip("Civ_retrieve_to_cell2", nullptr, nullptr);
  ScheduleCallback(kOnIdleCell2Callback, IdleStepTimer(kFirstCellLoopSeconds), 0.0f);
  const float r = IdleDrawFraction();
  ScheduleCallback(kOnIdleBehaviorCallback, IdleStepTimer((r + 1.0f) * kCallSeconds), 0.0f);
  return false;
}

// Schedules itself again after the clip's length plus a drawn fraction of a second, so the clips
// do not overlap and the pauses vary. The repetition lasts until the phone state is left.
bool CCivilianScript::OnIdleCell() {
  float duration = 0.0f;
  PlaySceneClip("Civ_cell1_trigger", nullptr, &duration);
  const float r = IdleDrawFraction();
  ScheduleCallback(kOnIdleCellCallback, IdleStepTimer(r + duration), 0.0f);
  return false;
}

bool CCivilianScript::OnIdleCell2() {
  float duration = 0.0f;
  // This clip choice costs one draw more per round than OnIdleCell makes, and it comes before the
  // draw for the pause.
  PlaySceneClip(IdleDrawBelow(2) == 1 ? "Civ_cell2_trigger1" : "Civ_cell2_trigger2", nullptr, &duration);
  const float r = IdleDrawFraction();
  ScheduleCallback(kOnIdleCell2Callback, IdleStepTimer(r + duration), 0.0f);
  return false;
}
