/*
 * Runs two civilian behaviours as chains of script callbacks. In the first, each civilian watches
 * a target group, queues a throw action at a member drawn at random and goes back to watching when
 * the action has ended; a separate callback plays the throw clip, creates the rock and times its
 * release. The civilian's core travels as the argument of the callbacks, which keeps the chains
 * apart, while one cinematic event is shared by all throwers and counted. In the second,
 * activation draws one script from the named candidates, and seeing an enemy sends that civilian
 * to a named point.
 */
#include "script/actions/hostile_civilians.h"

#include <cstdio>
#include <vector>

#include "ai/actions/ai_action_manager.h"
#include "ai/actions/civilian_throw_action.h"
#include "ai/ai_actor.h"
#include "ai/ai_soldier.h"
#include "characters/human.h"
#include "cinematics/cinematic_definition.h"
#include "cinematics/cinematic_event.h"
#include "core/debug/log.h"
#include "script/action_trigger.h"
#include "script/callback_arguments.h"
#include "script/npc/civilian_script.h"
#include "script/proximity_triggers.h"
#include "script/script_callback.h"
#include "script/script_manager.h"
#include "script/script_records.h"
#include "script/sight_triggers.h"
#include "script/timer_trigger.h"
#include "script/unit_state_triggers.h"
#include "world/core.h"
#include "world/projectile.h"
#include "world/world_services.h"

REGISTER_SCRIPT_DESCRIPTOR(CCivRockThrowers, "[CCivRockThrowersDescriptor]")
SCRIPT_MEMBER_CALLBACK(CCivRockThrowers, OnSee);
SCRIPT_MEMBER_CALLBACK(CCivRockThrowers, OnThrow);
SCRIPT_MEMBER_CALLBACK(CCivRockThrowers, OnRelease);
SCRIPT_MEMBER_CALLBACK(CCivRockThrowers, OnIdle);
REGISTER_SCRIPT_DESCRIPTOR(CCivOpforSpy, "[CCivOpforSpyDescriptor]")
SCRIPT_MEMBER_CALLBACK(CCivOpforSpy, OnSeeEnemy);
SCRIPT_MEMBER_CALLBACK(CCivOpforSpy, OnArrived);

namespace {

// Gives null both for a null core and for an AI that is not a CAISoldier, so callers need only one
// test for throwers and targets alike.
CAISoldier* ThrowerSoldierOf(const CCore* core) {
  return core != nullptr ? dynamic_cast<CAISoldier*>(core->GetAISoldier()) : nullptr;
}

// The argument of the record now running, whatever its class: compared,
// never used before it is found again where it lives.
const CSerializable* RunningCallbackArgument() {
  const CPendingCallback* current = CScriptManager::Get().CurrentPendingCallback();
  return current != nullptr ? current->attached : nullptr;
}

}  // namespace

// --- CCivRockThrowers --------------------------------------------------------------

CCivRockThrowers::~CCivRockThrowers() {
  // Gives the event back if throwers were still attached. After its own release OnUnitLeft sets
  // the id to -1, so the same hold is not released twice.
  if (CCinematicHandle::IsValid(throw_event_)) CCinematicHandle::Release(throw_event_);
}

void CCivRockThrowers::ReadParam(const char* key, const char* value) {
  CCivBehavior::ReadParam(key, value);
  static const ParamKey<CCivRockThrowers> kKeys[] = {
      {"Targets", ParamKind::kHash, BEHAVIOUR_PARAM(CCivRockThrowers, targets_)}};
  ReadParamTable(*this, kKeys, key, value);
}

void CCivRockThrowers::Activate(bool on) {
  // On: the units are resolved (once) by the activation, then attached.
  CBehavior::Activate(on);
  if (on) AttachUnits();
}

// The lift of 0.2 is added before scaling, so the draw changes the speed but not the angle. The
// scale runs from 5 at fraction 0 to 9 at fraction 1. With facing (1, 0, 0) and fraction 0.5 it is
// 7, which gives (7, 1.4, 0).
Vector3 CCivRockThrowers::ThrowVelocity(const Vector3& facing, float fraction) {
  const float scale = 4.0f * fraction + 5.0f;
  return Vector3{facing.x * scale, (facing.y + 0.2f) * scale, facing.z * scale};
}

// Starts or restarts one civilian's chain. The thrower goes along as the argument, so OnSee knows
// who saw the target and OnUnitLeft can cancel this civilian's records without touching the
// others'.
void CCivRockThrowers::WatchForTargets(CCore* thrower) {
  ScheduleCallbackWithArg(*this, kOnSeeCallback, CSeeTrigger::CreateCoreToGroup(thrower, targets_, -1.0f, false),
                          thrower);
}

void CCivRockThrowers::OnUnitJoined(CCore* core) {
  CCivBehavior::OnUnitJoined(core);
  if (core == nullptr) return;
  WatchForTargets(core);
  if (!CCinematicHandle::IsValid(throw_event_)) CSharedEvent::Acquire(throw_event_, kThrowEvent);
  // Counts attached throwers, not throws. OnUnitLeft counts down again, and the count decides when
  // the shared event may go.
  ++thrower_count_;
  LOG_INFO(logcat::kScript, "rock throwers 0x%08X: civilian 0x%08X throws at group 0x%08X (%d thrower(s))", NameHash(),
           core->entity_id, targets_, thrower_count_);
}

void CCivRockThrowers::OnUnitLeft(CCore* core) {
  CCivBehavior::OnUnitLeft(core);
  CScriptManager& manager = CScriptManager::Get();
  // Records with this core as argument must go with the civilian, or the chain would go on for one
  // who has left. The release record is not among them: its argument is the rock, so a rock
  // already made can still be let go.
  manager.CancelCallbackWithArg(this, kOnSeeCallback, core);
  manager.CancelCallbackWithArg(this, kOnThrowCallback, core);
  manager.CancelCallbackWithArg(this, kOnIdleCallback, core);
  // The last thrower to leave gives the event back. The count is held at 0, and the id of -1 lets
  // the next civilian to join acquire the event afresh.
  if (--thrower_count_ <= 0) {
    thrower_count_ = 0;
    if (CCinematicHandle::IsValid(throw_event_)) CCinematicHandle::Release(throw_event_);
    throw_event_.id = -1;
  }
}

bool CCivRockThrowers::OnSee() {
  CCore* thrower = CurrentCallbackCore();
  CAISoldier* soldier = ThrowerSoldierOf(thrower);
  CExpression* seen = CScriptManager::Get().CurrentCallbackExpression();
  CList<CCore*>* list = seen != nullptr ? seen->GetUnitList() : nullptr;
  // Nobody reported, or no soldier to throw or to be hit: no throw; the
  // thrower keeps looking.
  CCore* target = nullptr;
  if (list != nullptr && list->Count() > 0) {
    // Picks one listed unit evenly by counting the draw down along the list. With 3 units and a
    // draw of 1, the first unit takes the index to 0 and the second is chosen. The draw is below
    // the count, so the loop finds a unit before the index could wrap.
    uint32_t index = CivDrawBelow(static_cast<uint32_t>(list->Count()));
    for (CCore* unit : *list) {
      if (index-- == 0) {
        target = unit;
        break;
      }
    }
  }
  CAISoldier* target_soldier = ThrowerSoldierOf(target);
  if (soldier == nullptr || target_soldier == nullptr) {
    // A target that is no soldier costs only this turn, as the watch is set again. A thrower
    // without a soldier gets no new watch and its chain ends here.
    if (soldier != nullptr) WatchForTargets(thrower);
    return false;
  }
  CAICivilianThrowActionRequest request(soldier, target_soldier->GetUnit());
  const CAIActionHandle handle = CAICivilianThrowAction::Queue(request);
  if (handle.slot >= 0) soldier->AddAction(handle, kChannelKindCode, nullptr, false);
  // Both cores can be read here: a soldier was found for each, which a null core would not have
  // given.
  LOG_INFO(logcat::kScript, "rock throwers 0x%08X: civilian 0x%08X throws at 0x%08X", NameHash(), thrower->entity_id,
           target->entity_id);
  // A full action table gives a handle naming no action: the trigger is true
  // at once and the thrower looks again.
  ScheduleCallbackWithArg(*this, kOnIdleCallback, CActionTrigger::Create(handle), thrower);
  return false;
}

bool CCivRockThrowers::OnThrow() {
  CCore* thrower = CurrentCallbackCore();
  CAISoldier* soldier = ThrowerSoldierOf(thrower);
  CHuman* character = soldier != nullptr ? soldier->Character() : nullptr;
  if (character == nullptr) return false;
  // The clip set stays 0 when the event or its definition cannot be resolved. Otherwise a thrower
  // with a soldier character takes set A and one without takes set B.
  uint32_t set = 0;
  const CCinematicEvent* event = CCinematicHandle::Resolve(throw_event_);
  if (event != nullptr && event->definition != nullptr)
    set = soldier->SoldierCharacter() != nullptr ? event->definition->GetAnimSetA()->name_hash
                                                : event->definition->GetAnimSetB()->name_hash;
  character->PlayActionClip(CrcString(0, kThrowClip), set, 0, 0, false, false, nullptr);
  const Vector3 velocity = ThrowVelocity(soldier->GetFacing(), CivDrawFraction());
  CProjectile* rock =
      CProjectile::ThrowRock(character->WeaponHandNode(), CProjectileManager::Get().live, soldier->GetUnit(), velocity);
  if (rock != nullptr) {
    // The rock itself is the argument here, not the thrower, because OnRelease has to find this
    // very projectile.
    ScheduleCallbackWithArg(*this, kOnReleaseCallback, CTimerTrigger::Create(kReleaseSeconds, false, false, false),
                            rock);
    // The projectile list keeps the rock; the release finds it there again.
    rock->Release();
  }
  // This stands outside the test for a rock, so a throw that made none still leads back to
  // watching. The delay is drawn anew for each throw. The thrower is attached by hand afterwards,
  // since OnIdle takes its core from the record and would otherwise have nobody to send back.
  CPendingCallback* idle = ScheduleCallback(kOnIdleCallback, CIdleTrigger::Create(thrower, true), CivDrawFraction());
  if (idle != nullptr) idle->attached = thrower;
  return false;
}

bool CCivRockThrowers::OnRelease() {
  const CSerializable* argument = RunningCallbackArgument();
  CProjectile* rock = nullptr;
  // The rock may have left the list since it was thrown, so the argument is only compared as an
  // address. The pointer used below comes from the live list; without a match nothing is done.
  for (CProjectile* live : CProjectileManager::Get().live)
    if (live == argument) rock = live;
  if (rock == nullptr) return false;
  const CCore* thrower = CoreOfUnit(rock->holder);
  const CAISoldier* soldier = ThrowerSoldierOf(thrower);
  // The rock is let go only while its holder still resolves to a soldier with a character.
  if (soldier != nullptr && soldier->Character() != nullptr) rock->ReleaseHeld();
  return false;
}

bool CCivRockThrowers::OnIdle() {
  CCore* thrower = CurrentCallbackCore();
  // Closes the circle back to OnSee; without a core the chain stops.
  if (thrower != nullptr) WatchForTargets(thrower);
  return false;
}

std::string CCivRockThrowers::DescribeState() const {
  char line[160];
  std::snprintf(line, sizeof line, "%s; throwers %d, targets 0x%08X%s", CCivBehavior::DescribeState().c_str(),
                thrower_count_, targets_, CCinematicHandle::IsValid(throw_event_) ? ", throw event held" : "");
  return line;
}

// --- CCivOpforSpy ------------------------------------------------------------------

void CCivOpforSpy::ReadParam(const char* key, const char* value) {
  static const ParamKey<CCivOpforSpy> kKeys[] = {
      {"UseTriggerList", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CCivOpforSpy, use_trigger_list_)},
      {"Trigger", ParamKind::kTriggerEntry, BEHAVIOUR_PARAM(CCivOpforSpy, triggers_)},
      {"Unit1", ParamKind::kHash, BEHAVIOUR_PARAM(CCivOpforSpy, candidates_[0])},
      {"Unit2", ParamKind::kHash, BEHAVIOUR_PARAM(CCivOpforSpy, candidates_[1])},
      {"Unit3", ParamKind::kHash, BEHAVIOUR_PARAM(CCivOpforSpy, candidates_[2])},
      {"Unit4", ParamKind::kHash, BEHAVIOUR_PARAM(CCivOpforSpy, candidates_[3])},
      {"Location", ParamKind::kHash, BEHAVIOUR_PARAM(CCivOpforSpy, location_)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

void CCivOpforSpy::Activate(bool) {
  OnActivate();
  std::vector<int32_t> kept;
  // Names without a script are dropped before the draw, so the choice is even among those found:
  // if only Unit1 and Unit3 resolve, the draw is 0 or 1 over two ids. A script named twice is kept
  // twice and has double the chance.
  for (uint32_t name : candidates_) {
    const int32_t id = FindNamedIndex(name);
    if (ScriptIdIsValid(id)) kept.push_back(id);
  }
  // With no candidate the draw is skipped and spy_ becomes -1, which OnSeeEnemy tests for. Each
  // activation replaces the earlier choice.
  spy_ = kept.empty() ? -1 : kept[CivDrawBelow(static_cast<uint32_t>(kept.size()))];
  LOG_INFO(logcat::kScript, "opfor spy 0x%08X: %zu candidate(s), the spy is script %d", NameHash(), kept.size(), spy_);
}

bool CCivOpforSpy::OnSeeEnemy() {
  // The spy is kept as an id and looked up on each call. An id that gives no script, or a script
  // that is not a civilian's, ends the call without a move.
  CScript* script = ScriptIdIsValid(spy_) ? CScript::FromId(spy_) : nullptr;
  auto* civilian = dynamic_cast<CCivilianScript*>(script);
  if (civilian == nullptr) return false;
  if (const CNamedPoint* point = CScriptManager::Get().FindNamedRecord(location_)) {
    civilian->MoveToPoint(point->position, point->direction, -1.0f, 1, 0);
    LOG_INFO(logcat::kScript, "opfor spy 0x%08X: the spy runs to report", NameHash());
  }
  ScheduleCallback(kOnArrivedCallback, CLocatorTrigger::CreateForCoreAtNamedPoint(location_, civilian->Core(), 1.0f),
                   0.0f);
  return false;
}

bool CCivOpforSpy::OnArrived() { return false; }
