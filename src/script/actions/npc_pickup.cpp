/*
 * Runs a chain of script callbacks in which one soldier takes up another and, if asked, carries
 * him to a point and puts him down. Activate chooses the entry step, and a step that succeeds
 * schedules the next on a trigger: the end of the AI action it queued, or the unit being idle. A
 * step that returns true is tried again, while false ends its own wait. Steps that need the unit's
 * core look it up anew, so no pointer to it is held across a wait.
 */
#include "script/actions/npc_pickup.h"

#include "ai/actions/soldier_actions.h"
#include "ai/ai_actor.h"
#include "ai/ai_soldier.h"
#include "core/debug/log.h"
#include "script/action_trigger.h"
#include "script/actions/behaviour_lookups.h"
#include "script/behaviour_params.h"
#include "script/npc/entity_script.h"
#include "script/npc/npc_routines.h"
#include "script/script_callback.h"
#include "script/script_manager.h"
#include "script/script_records.h"
#include "world/core.h"

REGISTER_SCRIPT_DESCRIPTOR(CNPCPickup, "[CPickupDescriptor]")
SCRIPT_MEMBER_CALLBACK(CNPCPickup, OnPickup);
SCRIPT_MEMBER_CALLBACK(CNPCPickup, OnMoveToDrop);
SCRIPT_MEMBER_CALLBACK(CNPCPickup, OnDrop);
SCRIPT_MEMBER_CALLBACK(CNPCPickup, OnFinished);

namespace {

// A missing core, a core without an AI actor and an actor that is not a soldier all come back as
// null, so callers need a single check.
CAIActor* SoldierOfCore(const CCore* core) {
  CAIActor* actor = core != nullptr ? core->GetAIActor() : nullptr;
  return actor != nullptr ? actor->AsSoldier() : nullptr;
}

// The pickup action of the carrier on the soldier (mode 0 pick up, 1 put
// down), on its own channel; an empty handle when it cannot be queued.
CAIActionHandle QueuePickup(CAIActor* carrier, CGameObject* soldier, uint32_t mode) {
  CAISoldierPickupActionRequest request(carrier);
  request.object = soldier;
  request.mode = mode;
  const CAIActionHandle handle = CAISoldierPickupAction::Queue(request);
  // Only an action that was really queued goes to the carrier. Callers test the same handle: they
  // wait on it when it is valid and try again when it is empty.
  if (!handle.IsNone()) carrier->AddAction(handle, kChannelKindCode, nullptr, false);
  return handle;
}

}  // namespace

void CNPCPickup::ReadParam(const char* key, const char* value) {
  CNPCBehavior::ReadParam(key, value);
  static const ParamKey<CNPCPickup> kKeys[] = {
      {"Pickup", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CNPCPickup, pickup_)},
      {"Drop", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CNPCPickup, drop_)},
      {"Target", ParamKind::kHash, BEHAVIOUR_PARAM(CNPCPickup, target_)},
      {"Location", ParamKind::kHash, BEHAVIOUR_PARAM(CNPCPickup, location_)},
      {"FinishedScript", ParamKind::kHash, BEHAVIOUR_PARAM(CNPCPickup, finished_script_)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

bool CNPCPickup::OnActivate() {
  CNPCBehavior::OnActivate();
  return true;
}

void CNPCPickup::Activate(bool on) {
  CNPCBehavior::Activate(on);
  if (!on) return;
  // Pickup is tested first, so a record with both flags starts at OnPickup and reaches the walk
  // from there. With neither flag nothing is scheduled, and FinishedScript is not started.
  if (pickup_ != 0) {
    ScheduleCallback(kOnPickupCallback, NPCWhenIdle(UnitCore()), 0.0f);
  } else if (drop_ != 0) {
    ScheduleCallback(kOnMoveToDropCallback, NPCWhenIdle(UnitCore()), 0.0f);
  }
}

bool CNPCPickup::OnPickup() {
  CScript* target = CScriptManager::Get().FindScriptByName(target_);
  if (target == nullptr) {
    LogUnresolvedName(*this, "Target", target_, "script");
    return false;
  }
  CAIActor* carrier = SoldierOfCore(UnitCore());
  // A unit that is no soldier ends the chain for good, whereas a target without a soldier is tried
  // again below.
  if (carrier == nullptr) return false;
  auto* target_script = dynamic_cast<CEntityScript*>(target);
  CAIActor* target_soldier = target_script != nullptr ? target_script->GetActor() : nullptr;
  CGameObject* target_unit = target_soldier != nullptr && target_soldier->AsSoldier() != nullptr
                                 ? target_soldier->GetUnit()
                                 : nullptr;
  // No soldier yet, or no room for the action: again while the unit idles.
  if (target_unit == nullptr) return true;
  const CAIActionHandle handle = QueuePickup(carrier, target_unit, 0);
  if (handle.IsNone()) return true;
  LOG_INFO(logcat::kScript, "pickup 0x%08X: unit 0x%08X picks up the soldier of 0x%08X", NameHash(), Unit(), target_);
  ScheduleCallback(drop_ != 0 ? kOnMoveToDropCallback : kOnFinishedCallback, CActionTrigger::Create(handle),
                   0.0f);
  return false;
}

bool CNPCPickup::OnMoveToDrop() {
  const CNamedPoint* point = CScriptManager::Get().FindNamedRecord(location_);
  if (point == nullptr) {
    // Without its point the unit keeps what it carries where it is.
    LogUnresolvedName(*this, "Location", location_, "named point");
    // The chain stops here: OnDrop is not scheduled, so FinishedScript does not start either.
    return false;
  }
  CCore* core = UnitCore();
  NPCMoveToPathPoint(NPCMovePoint{point->position, point->direction},
                     core != nullptr ? core->GetScript() : nullptr, -1.0f, 1, 0);
  ScheduleCallback(kOnDropCallback, NPCWhenIdle(core), 0.0f);
  return false;
}

bool CNPCPickup::OnDrop() {
  // The cast passes a null on, so one test covers both a missing soldier and one of another class.
  auto* carrier = dynamic_cast<CAISoldier*>(SoldierOfCore(UnitCore()));
  if (carrier == nullptr) return false;
  // With empty hands the request still goes out, with a null object; if that yields an empty
  // handle, the step is tried again.
  const CAIActionHandle handle =
      QueuePickup(carrier, carrier->IsCarrying() ? carrier->linked_object : nullptr, 1);
  if (handle.IsNone()) return true;
  LOG_INFO(logcat::kScript, "pickup 0x%08X: unit 0x%08X puts its load down", NameHash(), Unit());
  ScheduleCallback(kOnFinishedCallback, CActionTrigger::Create(handle), 0.0f);
  return false;
}

bool CNPCPickup::OnFinished() {
  // The name is resolved only now, when the chain has ended, not when the record is read.
  StartScriptById(FindScriptIdByName(finished_script_));
  return false;
}
