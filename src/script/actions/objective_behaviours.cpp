/*
 * Opens and closes mission objectives on script triggers and reports scored ones to the score
 * keeper. An enabled CActivateObjective puts itself on the objective manager's list and waits;
 * when its trigger fires, it closes other objectives and then opens itself. If it follows its
 * trigger, two callbacks schedule each other in turn, one on the trigger and one on its negation,
 * and both use the held trigger_. CAddObjectivePoints has no such cycle: it registers its
 * objective when its enabled state changes and flags it when activated. Both restore their listing
 * on load by registering again, not from saved pointers.
 */
#include "script/actions/objective_behaviours.h"

#include "ai/ai_actor.h"
#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "rules/rules_services.h"
#include "script/logical_expressions.h"
#include "script/manual_trigger.h"
#include "script/npc/group_manager.h"
#include "script/script_callback.h"
#include "script/script_manager.h"
#include "script/script_records.h"
#include "world/core.h"
#include "world/game_object.h"
#include "world/world_services.h"

REGISTER_SCRIPT_DESCRIPTOR(CActivateObjective, "[CActivateObjectiveDescriptor]")
SCRIPT_MEMBER_CALLBACK(CActivateObjective, OnActivateObjective);
SCRIPT_MEMBER_CALLBACK(CActivateObjective, OnDeactivateObjective);
REGISTER_SCRIPT_DESCRIPTOR(CAddObjectivePoints, "[CAddObjectivePointsDescriptor]")

// --- CActivateObjective -----------------------------------------------------------

CActivateObjective::~CActivateObjective() {
  // The manager's list holds a pointer to this object, so the entry must go before the object
  // does.
  if (registered_ != 0) CObjectiveManager::Get().Remove(this);
  triggers_.Clear();
  switch_off_.Clear();
}

void CActivateObjective::ReadParam(const char* key, const char* value) {
  static const ParamKey<CActivateObjective> kKeys[] = {
      {"UseTriggerList", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CActivateObjective, use_trigger_list_)},
      {"trigger", ParamKind::kTriggerEntry, BEHAVIOUR_PARAM(CActivateObjective, triggers_)},
      {"Objective", ParamKind::kHash, BEHAVIOUR_PARAM(CActivateObjective, target_)},
      {"Description", ParamKind::kHash, BEHAVIOUR_PARAM(CActivateObjective, description_)},
      {"ShortDescription", ParamKind::kHash, BEHAVIOUR_PARAM(CActivateObjective, short_description_)},
      {"tObjectiveState", ParamKind::kHash, BEHAVIOUR_PARAM(CActivateObjective, state_trigger_)},
      {"DisableAllPrevious", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CActivateObjective, disable_all_previous_)},
      {"Group", ParamKind::kHash, BEHAVIOUR_PARAM(CActivateObjective, group_)},
      {"GenericString", ParamKind::kHashList, BEHAVIOUR_PARAM(CActivateObjective, switch_off_)},
      {"Secondary", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CActivateObjective, secondary_)},
      {"bUpdate", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CActivateObjective, follow_trigger_)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

void CActivateObjective::RegisterObjective() {
  if (target_ == kNone) return;
  // A unit is looked for first, and a named point only when no unit matches, so a unit wins where
  // both share a name.
  const CCore* core = CSpawnManager::Get().FindCore(target_);
  const CNamedPoint* point = core == nullptr ? CScriptManager::Get().FindNamedRecord(target_) : nullptr;
  if (core == nullptr && point == nullptr) {
    LOG_WARN(logcat::kScript, "objective 0x%08X: its target 0x%08X is neither a unit nor a named point, not listed", NameHash(),
             target_);
    return;
  }
  // Exactly one of the two targets is set, and a target_unit_ of 0 tells GetPosition and IsActive
  // that the target is a point. The unit is kept by id because its core is looked up again at each
  // use.
  target_unit_ = core != nullptr ? core->entity_id : 0;
  target_point_ = point;
  // Listed once however often it is enabled.
  CObjectiveManager& manager = CObjectiveManager::Get();
  manager.Remove(this);
  manager.Add(this);
  registered_ = 1;
}

void CActivateObjective::Activate(bool on) {
  // Disabling does nothing here: the objective stays on the manager's list and keeps its active
  // flag.
  if (!on) return;
  RegisterObjective();
  // The trigger is held in a member because it is used again after it fires: OnActivateObjective
  // waits on its negation and OnDeactivateObjective on the trigger itself.
  ReplaceHeldTrigger(trigger_, use_trigger_list_ != 0 ? triggers_.Build(NameHash()) : CManualTrigger::Create(true, true, 0));
  LOG_INFO(logcat::kScript, "objective 0x%08X enabled: %s, waiting on its %s", NameHash(), registered_ != 0 ? "listed" : "not listed",
           use_trigger_list_ != 0 ? "trigger list" : "start");
  ScheduleCallback(kOnActivateObjectiveCallback, trigger_, 0.0f);
}

bool CActivateObjective::OnActivateObjective() {
  CObjectiveManager& manager = CObjectiveManager::Get();
  // The others are closed before this one opens, and the order matters: the loop over all
  // objectives also closes this one if it is listed. With A, B and this objective listed and A
  // active, A closes first and then only this one opens. Closing happens even when this objective
  // is not listed itself.
  if (disable_all_previous_ != 0) {
    for (int32_t i = 0; i < manager.Count(); ++i)
      if (CObjective* objective = manager.At(i)) objective->SetActive(false);
  } else {
    // The whole list is walked for each name, so all objectives sharing a name are closed; a name
    // that matches none is passed over.
    for (auto* name = switch_off_.Head(); name != nullptr; name = name->next)
      for (int32_t i = 0; i < manager.Count(); ++i)
        if (CObjective* objective = manager.At(i); objective != nullptr && objective->GetName() == name->value)
          objective->SetActive(false);
  }
  if (registered_ != 0) {
    SetActive(true);
    manager.new_objective = 1;
    LOG_INFO(logcat::kScript, "objective 0x%08X opened (text 0x%08X)", NameHash(), description_);
    // Waits for the same condition to turn false. For a trigger that goes true, false, true, the
    // objective opens, closes and opens again, and each opening repeats the closing of the others.
    if (follow_trigger_ != 0)
      ScheduleCallback(kOnDeactivateObjectiveCallback, CTrigger(MakeNotExpression(trigger_)), 0.0f);
  }
  return false;
}

bool CActivateObjective::OnDeactivateObjective() {
  // Only this objective changes; those that its opening switched off stay closed.
  SetActive(false);
  ScheduleCallback(kOnActivateObjectiveCallback, trigger_, 0.0f);
  return false;
}

Vector3 CActivateObjective::GetPosition() const {
  if (target_unit_ != 0) {
    const CCore* core = CSpawnManager::Get().FindCore(target_unit_);
    // The unit was known when the objective was listed but can be gone by now, which gives the
    // origin; IsActive is false in that case.
    if (core == nullptr) return Vector3{0.0f, 0.0f, 0.0f};
    const CAIActor* actor = core->GetAIActor();
    // A unit not in the world stands where it spawns.
    if (actor == nullptr || core->GetSpawnState() != CCore::kSpawned) return core->GetPosition();
    return actor->GetPosition();
  }
  if (target_point_ != nullptr) return target_point_->position;
  return Vector3{0.0f, 0.0f, 0.0f};
}

bool CActivateObjective::IsActive() const {
  // An absent unit hides the objective without clearing active_, so it shows as active again once
  // the unit has spawned.
  if (target_unit_ != 0) {
    const CCore* core = CSpawnManager::Get().FindCore(target_unit_);
    if (core == nullptr || core->GetSpawnState() != CCore::kSpawned) return false;
  }
  return active_ != 0;
}

void CActivateObjective::SetActive(bool active) {
  // Compares the stored flag, not IsActive, so an absent target unit does not matter here. A call
  // that changes nothing ends here, and the state trigger is set only on a real change.
  if ((active_ != 0) == active) return;
  active_ = active ? 1 : 0;
  if (!active) LOG_INFO(logcat::kScript, "objective 0x%08X closed", NameHash());
  if (state_trigger_ != kNone) CManualTrigger::SetByName(state_trigger_, active, 0);
}

bool CActivateObjective::IsForUnit(const CGameObject* unit) const {
  // An objective for any group is accepted before the unit is looked at, so a null unit passes as
  // well.
  if (group_ == kObjectiveGroupAny) return true;
  const CAIActor* actor = unit != nullptr ? unit->GetAIActor() : nullptr;
  return CGroupManager::Get().IsUnitInGroup(group_, actor != nullptr ? actor->core : nullptr);
}

void CActivateObjective::Serialize(CBitStream& stream, int pass) {
  CScript::Serialize(stream, pass);
  if (pass == 4) {
    stream.WriteBool(active_ != 0);
  } else if (pass == 5) {
    // Listing depends on the enabled state, but the flag below is read in either case, because
    // pass 4 wrote its bit in either case and the stream must stay in step.
    if (IsEnabled()) RegisterObjective();
    active_ = stream.ReadBool() ? 1 : 0;
  }
}

void CActivateObjective::OnAfterLoad() {
  // One callback schedules the other, so the activation is tried first and then the deactivation.
  // An objective saved while open and following its trigger has the deactivation waiting, and
  // trigger_ is then taken from beneath the negation.
  if (!IsEnabled() || AdoptPendingTrigger(*this, kOnActivateObjectiveCallback, trigger_)) return;
  if (AdoptPendingTrigger(*this, kOnDeactivateObjectiveCallback, trigger_, true)) return;
  // Nothing waits: the trigger is built again when the objective is enabled.
}

// --- CAddObjectivePoints ----------------------------------------------------------

void CAddObjectivePoints::ReadParam(const char* key, const char* value) {
  CBehavior::ReadParam(key, value);
  static const ParamKey<CAddObjectivePoints> kKeys[] = {
      {"ObjectiveName", ParamKind::kHash, BEHAVIOUR_PARAM(CAddObjectivePoints, objective_)},
      {"Faction", ParamKind::kHash, BEHAVIOUR_PARAM(CAddObjectivePoints, faction_)},
      {"Points", ParamKind::kInt, BEHAVIOUR_PARAM(CAddObjectivePoints, points_)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

void CAddObjectivePoints::Register() {
  // A full score keeper leaves registered_ as it was; on loading that is 0, since Serialize clears
  // it first.
  if (CScoreKeeper::Get().AddObjective(objective_, points_, faction_) == nullptr) {
    LOG_WARN(logcat::kScript, "objective points 0x%08X: the score keeper has no room for objective 0x%08X", NameHash(),
             objective_);
    return;
  }
  registered_ = 1;
}

void CAddObjectivePoints::OnEnabledChanged(bool enabled) {
  // Registered ahead of the base call, so that whatever the base does on the change comes after
  // the score keeper has been given the objective.
  Register();
  CBehavior::OnEnabledChanged(enabled);
}

void CAddObjectivePoints::Activate(bool on) {
  CBehavior::Activate(on);
  // The score keeper's answer decides only whether the completion is logged; achieved_ is set
  // below either way.
  if (CScoreKeeper::Get().SetObjectiveFlag(objective_)) {
    LOG_INFO(logcat::kScript, "objective 0x%08X completed: %d points to faction 0x%08X", objective_, points_, faction_);
  }
  achieved_ = 1;
}

void CAddObjectivePoints::Serialize(CBitStream& stream, int pass) {
  if (pass == 4) {
    stream.WriteBool(registered_ != 0);
    if (registered_ != 0) stream.WriteBool(achieved_ != 0);
  } else if (pass == 5) {
    // Cleared first, so that the flag ends up telling whether the score keeper took the objective
    // this time.
    registered_ = 0;
    if (!stream.ReadBool()) return;
    Register();
    // The bit is read even if Register found no room, since it was written whenever the saved flag
    // was set. Saved bits 1, 1 register the objective and flag it again; 1, 0 only register it; a
    // single 0 ends the read above.
    achieved_ = stream.ReadBool() ? 1 : 0;
    if (achieved_ != 0) CScoreKeeper::Get().SetObjectiveFlag(objective_);
  }
}
