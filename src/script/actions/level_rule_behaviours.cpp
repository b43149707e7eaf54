/*
 * Reads script records for level-wide rules and puts them into effect. CAllUSAlive builds a
 * condition trigger when it is activated and schedules a callback on it; each run of that callback
 * checks the local player's fire teams and passes the outcome to a manual trigger found by name.
 * CReplacements records enter themselves in one shared list, which lookups by faction search.
 * CSetDeathDelay writes its value to the spawn manager on activation. Parameters have to be read
 * before activation, which uses the fields as they stand at that moment.
 */
#include "script/actions/level_rule_behaviours.h"

#include <algorithm>
#include <vector>

#include "ai/ai_actor.h"
#include "core/debug/log.h"
#include "rules/faction_manager.h"
#include "script/manual_trigger.h"
#include "script/npc/group_manager.h"
#include "script/script_callback.h"
#include "script/script_records.h"
#include "world/core.h"
#include "world/world_services.h"

REGISTER_SCRIPT_DESCRIPTOR(CAllUSAlive, "[CAllUSAliveDescriptor]")
SCRIPT_MEMBER_CALLBACK(CAllUSAlive, OnUpdateTrigger);
REGISTER_SCRIPT_DESCRIPTOR(CReplacements, "[CReplacementsDescriptor]")
REGISTER_SCRIPT_DESCRIPTOR(CSetDeathDelay, "[CSetDeathDelayDescriptor]")
REGISTER_SCRIPT_DESCRIPTOR(CEndgameAutoHeal, "[CEndgameAutoHealDescriptor]")

namespace {
// The fire teams a faction's squad is made of, in this order.
constexpr int kSquadFireTeams = 4;

// Every replacement record of the running level, in creation order. Its
// entries leave with their records, so it is empty between levels.
std::vector<CReplacements*>& ReplacementRecords() {
  // Built on the first call, so a record constructed during static initialisation still finds a
  // live list. The pointers own nothing; the records' constructor and destructor keep them valid.
  static std::vector<CReplacements*> records;
  return records;
}
}  // namespace

// --- CAllUSAlive -----------------------------------------------------------------

void CAllUSAlive::ReadParam(const char* key, const char* value) {
  static const ParamKey<CAllUSAlive> kKeys[] = {
      {"UseTriggerList", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CAllUSAlive, use_trigger_list_)},
      {"Trigger", ParamKind::kTriggerEntry, BEHAVIOUR_PARAM(CAllUSAlive, triggers_)},
      {"ManualTrigger", ParamKind::kHash, BEHAVIOUR_PARAM(CAllUSAlive, manual_trigger_)},
      {"Easy", ParamKind::kFlagNonZero, BEHAVIOUR_PARAM(CAllUSAlive, easy_)},
      {"Hard", ParamKind::kFlagNonZero, BEHAVIOUR_PARAM(CAllUSAlive, hard_)},
      {"Cheat", ParamKind::kFlagNonZero, BEHAVIOUR_PARAM(CAllUSAlive, cheat_)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

bool CAllUSAlive::PassesGates() const { return PassesScriptGates(easy_ != 0, hard_ != 0, cheat_ != 0); }

// "Trigger" entries count only when the list flag is set; otherwise a newly created manual trigger
// is the condition, whatever entries were read.
CTrigger CAllUSAlive::Condition() const {
  return use_trigger_list_ != 0 ? triggers_.Build(NameHash()) : CManualTrigger::Create(true, true, 0);
}

// Switching off returns at once and leaves a poll that is already scheduled as it is.
void CAllUSAlive::Activate(bool on) {
  if (!on || !PassesGates()) return;
  // The new condition has to be in place first, because the callback below is scheduled on this
  // trigger.
  ReplaceHeldTrigger(trigger_, Condition());
  LOG_INFO(logcat::kScript, "all-alive watch 0x%08X enabled: drives trigger 0x%08X", NameHash(), manual_trigger_);
  ScheduleCallback(kOnUpdateTriggerCallback, trigger_, 0.0f);
}


// Looks for a counterexample: no local faction, a null unit or a unit that is not a soldier all
// pass. One soldier down in the second team returns false without a look at the third and fourth.
bool CAllUSAlive::AllFireTeamsAlive() {
  const CFaction* faction = GetLocalPlayerFaction();
  if (faction == nullptr) return true;
  const CGroupManager& groups = CGroupManager::Get();
  for (int team = 0; team < kSquadFireTeams; ++team) {
    const CGroupManager::Group* group = groups.FindGroup(faction->fire_teams[team]);
    if (group == nullptr) continue;
    for (const CCore* unit : group->units) {
      if (unit == nullptr) continue;
      const CAIActor* actor = unit->GetAIActor();
      if (actor == nullptr || actor->AsSoldier() == nullptr) continue;
      if (actor->IsDown() || actor->IsDead()) return false;
    }
  }
  return true;
}

bool CAllUSAlive::OnUpdateTrigger() {
  const bool alive = AllFireTeamsAlive();
  // Setting the value it already has (with no extra word) changes nothing:
  // the poll runs every update and writes only a change.
  const CManualTrigger* trigger = CManualTrigger::FindByName(manual_trigger_);
  // Both the value and the word must match: a trigger already true but carrying word 3 is still
  // set, with word 0. A name that finds no trigger also goes on to the set.
  if (trigger != nullptr && trigger->GetValue() == alive && trigger->ExtraWord() == 0) return true;
  CManualTrigger::SetByName(manual_trigger_, alive, 0);
  return true;
}

// --- CReplacements ---------------------------------------------------------------

CReplacements::CReplacements() { ReplacementRecords().push_back(this); }

// Without this, FindForFaction would read a destroyed record. std::erase keeps the order of the
// remaining entries, on which the first-match lookup depends.
CReplacements::~CReplacements() { std::erase(ReplacementRecords(), this); }

void CReplacements::ReadParam(const char* key, const char* value) {
  CBehavior::ReadParam(key, value);
  static const ParamKey<CReplacements> kKeys[] = {
      {"Faction", ParamKind::kHash, BEHAVIOUR_PARAM(CReplacements, faction_)},
      {"Group", ParamKind::kHash, BEHAVIOUR_PARAM(CReplacements, group_)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

// With two records for one faction, the one constructed earlier wins. A record whose "Faction"
// line has not been read still holds 0 and matches a lookup for 0.
const CReplacements* CReplacements::FindForFaction(uint32_t faction) {
  for (const CReplacements* record : ReplacementRecords())
    if (record->faction_ == faction) return record;
  return nullptr;
}

size_t CReplacements::RecordCount() { return ReplacementRecords().size(); }

// --- CSetDeathDelay --------------------------------------------------------------

void CSetDeathDelay::ReadParam(const char* key, const char* value) {
  CBehavior::ReadParam(key, value);
  static const ParamKey<CSetDeathDelay> kKeys[] = {
      {"Delay", ParamKind::kFloat, BEHAVIOUR_PARAM(CSetDeathDelay, delay_)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

// The test is negated because every ordered comparison with NaN is false: "delay_ < 0" would let
// NaN through. So -2 and NaN become 0 while 3.5 stays, and Delay() returns the corrected value
// afterwards.
bool CSetDeathDelay::OnActivate() {
  // Not a number counts as no delay, as a negative one does.
  if (!(delay_ >= 0.0f)) delay_ = 0.0f;
  // One value serves the whole spawn manager, so the record activated last decides it.
  CSpawnManager::Get().death_delay = delay_;
  LOG_INFO(logcat::kScript, "death delay 0x%08X: %.2f s", NameHash(), static_cast<double>(delay_));
  return false;
}
