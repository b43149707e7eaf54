/*
 * Lets the mission script create and steer spawn encounters, and spawn or despawn single units,
 * through the shared CSpawnManager. CCreateSpawnEncounter fills a parameter record when loaded and
 * creates the encounter under its own name hash; the kinds derived from CEncounterBehavior find an
 * encounter by such a hash when they start. Activation is either queued at load, when no trigger
 * is used, or comes through Activate and OnStart. Other behaviours set the limit on live units or
 * act on units listed by name. Names that cannot be resolved are logged, and the work goes on
 * without them where it can.
 */
#include "script/actions/spawn_encounter_behaviours.h"

#include <cstdio>

#include "app/game_setup.h"
#include "core/debug/log.h"
#include "script/actions/behaviour_lookups.h"
#include "script/npc/group_member_script.h"
#include "script/script_callback.h"
#include "script/script_records.h"
#include "world/core.h"
#include "world/spawn_encounter.h"
#include "world/world_services.h"

REGISTER_SCRIPT_DESCRIPTOR(CCreateSpawnEncounter, "[CCreateSpawnEncounterDescriptor]")
REGISTER_SCRIPT_DESCRIPTOR(CActivateSpawnEncounter, "[CActivateSpawnEncounterDescriptor]")
REGISTER_SCRIPT_DESCRIPTOR(CDeactivateSpawnEncounter, "[CDeactivateSpawnEncounterDescriptor]")
REGISTER_SCRIPT_DESCRIPTOR(CRequestSpawn, "[CRequestSpawnDescriptor]")
REGISTER_SCRIPT_DESCRIPTOR(CAlterSpawnPoolSize, "[CAlterSpawnPoolSizeDescriptor]")
REGISTER_SCRIPT_DESCRIPTOR(CChangeMaxSpawn, "[CChangeMaxSpawnDescriptor]")
REGISTER_SCRIPT_DESCRIPTOR(CSetSpawnCountLimit, "[CSetSpawnCountLimitDescriptor]")
REGISTER_SCRIPT_DESCRIPTOR(CSpawnCharacters, "[CSpawnCharactersDescriptor]")
REGISTER_SCRIPT_DESCRIPTOR(CDespawnCharacters, "[CDespawnCharactersDescriptor]")
REGISTER_SCRIPT_DESCRIPTOR(CSpawnPointBehavior, "[CSpawnPointBehaviorDescriptor]")
SCRIPT_MEMBER_CALLBACK(CCreateSpawnEncounter, OnStart);
SCRIPT_MEMBER_CALLBACK(CActivateSpawnEncounter, OnStart);
SCRIPT_MEMBER_CALLBACK(CDeactivateSpawnEncounter, OnStart);
SCRIPT_MEMBER_CALLBACK(CRequestSpawn, OnStart);
SCRIPT_MEMBER_CALLBACK(CAlterSpawnPoolSize, OnStart);
SCRIPT_MEMBER_CALLBACK(CChangeMaxSpawn, OnStart);
SCRIPT_MEMBER_CALLBACK(CSpawnPointBehavior, OnStart);

namespace {

// The encounter's pool, weights and switches for the console.
std::string DescribeEncounter(uint32_t name) {
  const CSpawnEncounter* e = CSpawnManager::Get().FindEncounter(name);
  char line[160];
  if (e == nullptr) {
    std::snprintf(line, sizeof line, "encounter 0x%08X (none)", name);
  } else {
    // Reads, for example, "encounter 0x0000ABCD pool 5 weight 1-3 activated, on, 2 alive". A
    // longer text would be cut to the buffer, still terminated.
    std::snprintf(line, sizeof line, "encounter 0x%08X pool %d weight %d-%d %s%s, %d alive", name, e->pool,
                  e->min_value, e->max_value, e->activated ? "activated" : "not activated",
                  e->switched_on ? ", on" : "", CSpawnManager::Get().CountLiveMembers(name));
  }
  return line;
}
}  // namespace

std::string CCreateSpawnEncounter::DescribeState() const { return DescribeEncounter(NameHash()); }
std::string CEncounterBehavior::DescribeState() const { return DescribeEncounter(encounter_); }

// XOR with the same level id undoes itself, so encoding and decoding are one operation: limit 12
// with level id 5 gives 9, and 9 with 5 gives 12 again. The wrong level id yields a different
// limit, and id 0 changes nothing.
int32_t EncodeSpawnCountLimit(int32_t limit, uint32_t level_id) {
  return static_cast<int32_t>(static_cast<uint32_t>(limit) ^ level_id);
}

int32_t DecodeSpawnCountLimit(int32_t code, uint32_t level_id) {
  return static_cast<int32_t>(static_cast<uint32_t>(code) ^ level_id);
}

// --- CCreateSpawnEncounter --------------------------------------------------------

void CCreateSpawnEncounter::ReadParam(const char* key, const char* value) {
  CBehavior::ReadParam(key, value);
  static const ParamKey<CCreateSpawnEncounter> kKeys[] = {
      {"Group", ParamKind::kHash, BEHAVIOUR_PARAM(CCreateSpawnEncounter, group_)},
      {"GenericString", ParamKind::kHashList, BEHAVIOUR_PARAM(CCreateSpawnEncounter, nodes_)},
      {"Priority", ParamKind::kInt, BEHAVIOUR_PARAM(CCreateSpawnEncounter, priority_)},
      {"MaxValue", ParamKind::kInt, BEHAVIOUR_PARAM(CCreateSpawnEncounter, max_value_)},
      {"MinValue", ParamKind::kInt, BEHAVIOUR_PARAM(CCreateSpawnEncounter, min_value_)},
      {"Delay", ParamKind::kFloat, BEHAVIOUR_PARAM(CCreateSpawnEncounter, delay_)},
      {"Infinite", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CCreateSpawnEncounter, infinite_)},
      {"AutoSpawnOff", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CCreateSpawnEncounter, auto_spawn_off_)},
      {"AreaActivator", ParamKind::kHash, BEHAVIOUR_PARAM(CCreateSpawnEncounter, area_activator_)},
      {"PoolSize", ParamKind::kInt, BEHAVIOUR_PARAM(CCreateSpawnEncounter, pool_)},
      {"PoolAtZeroTrigger", ParamKind::kHash, BEHAVIOUR_PARAM(CCreateSpawnEncounter, pool_empty_trigger_)},
  };
  ReadParamTable(*this, kKeys, key, value);
  // Brings every negative size to the single value -1, so -5 is stored as -1. It runs after each
  // key, which is harmless because repeating it changes nothing.
  if (pool_ < 0) pool_ = -1;
}

// Copies the parameters into the record, so all of them must have been read before this runs;
// values changed in the behaviour afterwards do not go through CreateEncounter again.
void CCreateSpawnEncounter::OnLoaded() {
  CSpawnManager& spawns = CSpawnManager::Get();
  CSpawnEncounterParams p;
  p.name = NameHash();
  p.group = group_;
  p.infinite = infinite_ != 0;
  p.max_value = max_value_;
  p.min_value = min_value_;
  p.delay = delay_;
  p.auto_spawn_off = auto_spawn_off_ != 0;
  p.area_trigger_name = area_activator_;
  p.pool = pool_;
  p.pool_empty_trigger = pool_empty_trigger_;
  p.priority = priority_;
  for (auto* node = nodes_.Head(); node != nullptr; node = node->next) {
    // An unknown node is only reported; its hash still goes into the list given to the encounter.
    if (spawns.FindSpawnNode(node->value) == nullptr) LogUnresolvedName(*this, "GenericString", node->value, "spawn node");
    p.nodes.push_back(node->value);
  }
  spawns.CreateEncounter(p);
  // The encounter has to be created first, as the queue refers to it by name hash. With a trigger,
  // nothing is queued here and activation is left to OnStart.
  if (!UsesTrigger()) spawns.QueueActivation(NameHash());
}

void CCreateSpawnEncounter::Activate(bool on) {
  if (on) OnStart();
}

bool CCreateSpawnEncounter::OnStart() {
  // A failed gate also returns false, so the start is given up, not tried again later.
  if (!PassesDifficultyGates(*this)) return false;
  CSpawnManager::Get().ActivateEncounter(NameHash());
  return false;
}

// --- the kinds naming one encounter -----------------------------------------------

void CEncounterBehavior::ReadParam(const char* key, const char* value) {
  CBehavior::ReadParam(key, value);
  static const ParamKey<CEncounterBehavior> kKeys[] = {
      {"Encounter", ParamKind::kHash, BEHAVIOUR_PARAM(CEncounterBehavior, encounter_)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

// The derived kinds differ in their OnStart; switching off does nothing, so undoing an activation
// takes a CDeactivateSpawnEncounter.
void CEncounterBehavior::Activate(bool on) {
  if (on) OnStart();
}

// Looks the encounter up afresh on each call and logs a name that matches none. Callers must test
// for null before using the result.
CSpawnEncounter* CEncounterBehavior::FindEncounter() const {
  CSpawnEncounter* encounter = CSpawnManager::Get().FindEncounter(encounter_);
  if (encounter == nullptr) LogUnresolvedName(*this, "Encounter", encounter_, "encounter");
  return encounter;
}

void CActivateSpawnEncounter::OnLoaded() {
  // Only the hash is queued, without FindEncounter, so an unknown encounter name is not reported
  // at this point.
  if (!UsesTrigger()) CSpawnManager::Get().QueueActivation(encounter_);
}

bool CActivateSpawnEncounter::OnStart() {
  if (FindEncounter() != nullptr) CSpawnManager::Get().ActivateEncounter(encounter_);
  return false;
}

bool CDeactivateSpawnEncounter::OnStart() {
  if (FindEncounter() != nullptr) CSpawnManager::Get().DeactivateEncounter(encounter_);
  return false;
}

bool CRequestSpawn::OnStart() {
  if (CSpawnEncounter* encounter = FindEncounter()) CSpawnManager::Get().RequestSpawn(encounter, -1);
  return false;
}

void CAlterSpawnPoolSize::ReadParam(const char* key, const char* value) {
  CEncounterBehavior::ReadParam(key, value);
  static const ParamKey<CAlterSpawnPoolSize> kKeys[] = {
      {"Set", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CAlterSpawnPoolSize, set_)},
      {"Value", ParamKind::kInt, BEHAVIOUR_PARAM(CAlterSpawnPoolSize, value_)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

bool CAlterSpawnPoolSize::OnStart() {
  CSpawnEncounter* encounter = FindEncounter();
  if (encounter == nullptr) return false;
  // With "Set", the value replaces the pool; otherwise it is added to it. For a value of 3, the
  // calls are SetPool(3) and AddToPool(3). The log line then reads the pool back from the
  // encounter, so it shows what was actually stored.
  if (set_ != 0)
    encounter->SetPool(value_);
  else
    encounter->AddToPool(value_);
  LOG_INFO(logcat::kScript, "encounter 0x%08X: pool %d", encounter_, encounter->pool);
  return false;
}

void CChangeMaxSpawn::ReadParam(const char* key, const char* value) {
  CEncounterBehavior::ReadParam(key, value);
  static const ParamKey<CChangeMaxSpawn> kKeys[] = {
      {"MaxValue", ParamKind::kInt, BEHAVIOUR_PARAM(CChangeMaxSpawn, max_value_)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

bool CChangeMaxSpawn::OnStart() {
  CSpawnEncounter* encounter = FindEncounter();
  if (encounter == nullptr) return false;
  // Only the upper weight is passed on; the log reads both bounds back from the encounter.
  encounter->SetMaxValue(max_value_);
  LOG_INFO(logcat::kScript, "encounter 0x%08X: weight %d to %d", encounter_, encounter->min_value, encounter->max_value);
  return false;
}

// --- CSetSpawnCountLimit ----------------------------------------------------------

void CSetSpawnCountLimit::ReadParam(const char* key, const char* value) {
  CBehavior::ReadParam(key, value);
  static const ParamKey<CSetSpawnCountLimit> kKeys[] = {
      {"Code", ParamKind::kInt, BEHAVIOUR_PARAM(CSetSpawnCountLimit, limit_)},
  };
  // Decoding must happen only when "Code" itself was just read. If any other key got past this
  // line, the limit would be XORed a second time and turn back into the code: 9 becomes 12 with
  // level id 5, then 9 again. Without a game setup the level id is 0 and the code is taken as the
  // limit.
  if (!ReadParamTable(*this, kKeys, key, value)) return;
  const CGameSetup* setup = CGameSetup::Get();
  limit_ = DecodeSpawnCountLimit(limit_, setup != nullptr ? setup->LevelId() : 0);
}

bool CSetSpawnCountLimit::OnActivate() {
  // Both ends are allowed, so 1 and 20 are set, while 0 or 21 only logs a warning and leaves the
  // manager's limit alone. A code meant for another level usually shows up here.
  if (limit_ >= 1 && limit_ <= 20) {
    CSpawnManager::Get().SetLiveLimit(limit_);
    LOG_INFO(logcat::kScript, "spawn count limit %d", limit_);
  } else {
    LOG_WARN(logcat::kScript, "behaviour 0x%08X: spawn count limit %d is outside 1 to 20; the limit stays %.1f", NameHash(),
             limit_, CSpawnManager::Get().live_limit);
  }
  return false;
}

// --- CSpawnCharacters, CDespawnCharacters -----------------------------------------

void CSpawnCharacters::ReadParam(const char* key, const char* value) {
  CBehavior::ReadParam(key, value);
  static const ParamKey<CSpawnCharacters> kKeys[] = {
      {"GenericString", ParamKind::kHashList, BEHAVIOUR_PARAM(CSpawnCharacters, characters_)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

// The argument is ignored: units are started whether the behaviour is switched on or off.
void CSpawnCharacters::Activate(bool) {
  for (auto* name = characters_.Head(); name != nullptr; name = name->next) {
    CCore* core = CSpawnManager::Get().FindCore(name->value);
    if (core == nullptr) {
      LogUnresolvedName(*this, "GenericString", name->value, "unit");
      continue;
    }
    // Only an idle unit gets the start event, so repeating the behaviour does not start one again
    // that has already left that state.
    if (core->GetSpawnState() == kCoreIdle) SendSpawnStartEvent(core);
  }
}

void CDespawnCharacters::ReadParam(const char* key, const char* value) {
  CBehavior::ReadParam(key, value);
  static const ParamKey<CDespawnCharacters> kKeys[] = {
      {"GenericString", ParamKind::kHashList, BEHAVIOUR_PARAM(CDespawnCharacters, characters_)},
      {"UseNodes", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CDespawnCharacters, use_nodes_)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

bool CDespawnCharacters::OnActivate() {
  CSpawnManager& spawns = CSpawnManager::Get();
  for (auto* name = characters_.Head(); name != nullptr; name = name->next) {
    CCore* core = spawns.FindCore(name->value);
    if (core == nullptr) {
      LogUnresolvedName(*this, "GenericString", name->value, "unit");
      continue;
    }
    // Units that are not in the world are passed over, so there is nothing to despawn twice.
    if (core->GetSpawnState() != kCoreInWorld) continue;
    if (use_nodes_ == 0) {
      spawns.DespawnCore(core);
      continue;
    }
    // With "UseNodes", the unit is handed to its group member script instead of being despawned
    // directly. Only civilians and soldiers take this way; other units, and those without such a
    // script, stay in the world.
    if (core->control_kind != kCoreControlCivilian && core->control_kind != kCoreControlSoldier) continue;
    if (CGroupMemberScript* member = core->GetGroupMemberScript()) member->SendToDespawn(core);
  }
  return true;
}

// --- CSpawnPointBehavior ----------------------------------------------------------

void CSpawnPointBehavior::Activate(bool on) {
  if (!on) return;
  if (use_trigger_ == 0) {
    OnStart();
    return;
  }
  bool had_entries = false;
  // The built trigger is stored in trigger_ before the callback is scheduled on it; the other
  // order would schedule on the previous trigger. Each further switch-on builds it anew from the
  // list.
  ReplaceHeldTrigger(trigger_, BuildTriggerFromList(first_, flags_, had_entries, NameHash()));
  ScheduleCallback(kOnStartCallback, trigger_, 0.0f);
}
