/*
 * Turns level-script records into match objectives, and the state of the match into manual
 * triggers. ReadParam fills a behaviour's fields key by key; loading or activation then makes the
 * hill and target objects under the behaviour's name hash, which is how they are found again. The
 * ticket, versus and score triggers share one Activate that schedules their own Update, and that
 * polls the faction manager, the score keeper or the spawn manager and writes the named trigger.
 * Compare types and score events pass through one keyword table first, so the updates test fixed
 * hashes. Parameters must be read before activation, because OnActivate resolves the names they
 * supply.
 */
#include "script/actions/match_objective_behaviours.h"

#include <cstring>
#include <vector>

#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "rules/faction_manager.h"
#include "rules/score_keeper.h"
#include "rules/score_targets.h"
#include "script/manual_trigger.h"
#include "script/npc/entity_script.h"
#include "script/npc/game_mode_registry.h"
#include "script/npc/group_manager.h"
#include "script/script_callback.h"
#include "script/script_manager.h"
#include "script/script_records.h"
#include "world/core.h"
#include "world/explosives.h"
#include "world/mode_object.h"
#include "world/world_services.h"

REGISTER_SCRIPT_DESCRIPTOR(CCreateHill, "[CCreateHillDescriptor]")
REGISTER_SCRIPT_DESCRIPTOR(CCreateExplosiveTarget, "[CCreateExplosiveTargetDescriptor]")
REGISTER_SCRIPT_DESCRIPTOR(CCreateTicketTrigger, "[CCreateTicketTriggerDescriptor]")
REGISTER_SCRIPT_DESCRIPTOR(CCreateVSTrigger, "[CCreateVSTriggerDescriptor]")
REGISTER_SCRIPT_DESCRIPTOR(CCreateScoreTrigger, "[CCreateScoreTriggerDescriptor]")
REGISTER_SCRIPT_DESCRIPTOR(CCreateRibbon, "[CCreateRibbonDescriptor]")
SCRIPT_MEMBER_CALLBACK(CCreateTicketTrigger, Update);
SCRIPT_MEMBER_CALLBACK(CCreateVSTrigger, Update);
SCRIPT_MEMBER_CALLBACK(CCreateScoreTrigger, Update);

// Stops the build if the hill condition words are reordered or the hash function changes, since
// "outnumber" must stay the text of entry 1.
static_assert(kMatchKeywords[1].hash == CrcStringConst("outnumber"));
// The three symbols hash to their own constants, so a record that does carry ">=" needs no
// translation; only the word forms depend on the table.
static_assert(kCompareAtLeast == CrcStringConst(">=") && kCompareEqual == CrcStringConst("=") &&
              kCompareAtMost == CrcStringConst("<="));

// Hashes each table name and compares it with the token. "at_least" comes back as 0x45DB2100, the
// same value as ">=", while a hash that matches no name is returned unchanged, so a record may
// also hold the bound hash itself.
uint32_t MatchKeywordHash(uint32_t token_hash) {
  for (const MatchKeyword& keyword : kMatchKeywords)
    if (CrcString(0, keyword.name) == token_hash) return keyword.hash;
  // Unknown words are not rejected here; the code that uses the field has to cope with them.
  return token_hash;
}

// With an unlimited count of -1 and a value of 5, the count becomes 6: at-least holds, equal and
// at-most do not. Against a negative value the count stays -1, so -1 equals -1.
bool CompareMatchCount(int32_t count, uint32_t compare_type, int32_t value) {
  // The INT32_MAX case is split off because value + 1 would overflow a signed integer.
  if (count < 0 && value >= 0) count = value == INT32_MAX ? INT32_MAX : value + 1;
  switch (compare_type) {
    case kCompareAtLeast:
      return count >= value;
    case kCompareEqual:
      return count == value;
    case kCompareAtMost:
      return count <= value;
    default:
      return false;
  }
}

namespace {

// The field briefly holds the plain hash of the text, then the keyword's hash. Fields read as
// plain kHash skip the second step, so a word such as "at_least" would never match its constant.
void ReadKeyword(const char* value, uint32_t& field) {
  ReadParamValue(ParamKind::kHash, &field, 0, value);
  field = MatchKeywordHash(field);
}

// The faction score target's id: the faction's name + 10000, wrapping as an
// unsigned word.
int32_t FactionTargetId(uint32_t faction) { return static_cast<int32_t>(faction + 10000u); }

}  // namespace

// --- CCreateHill --------------------------------------------------------------

void CCreateHill::ReadParam(const char* key, const char* value) {
  CBehavior::ReadParam(key, value);
  if (ParamKeyIs(key, "ControlCondition")) {
    // Read into a local because the setting stores a condition index, not a hash. A word that
    // gives a negative index leaves the earlier condition in place.
    uint32_t word = 0;
    ReadKeyword(value, word);
    const int32_t condition = HillConditionOfWord(word);
    if (condition >= 0) settings_.condition = condition;
    return;
  }
  using K = CCreateHill;
  static const ParamKey<K> kKeys[] = {
      {"HillArea", ParamKind::kHash, BEHAVIOUR_PARAM(K, settings_.area)},
      {"HillCenter", ParamKind::kHash, BEHAVIOUR_PARAM(K, settings_.centre)},
      {"HillRadius", ParamKind::kFloat, BEHAVIOUR_PARAM(K, settings_.radius)},
      {"FactionControlMessage", ParamKind::kHash, BEHAVIOUR_PARAM(K, settings_.faction_control_message)},
      {"GlobalControlMessage", ParamKind::kHash, BEHAVIOUR_PARAM(K, settings_.global_control_message)},
      {"CapturedTrigger", ParamKind::kHash, BEHAVIOUR_PARAM(K, settings_.captured_trigger)},
      {"ControlGroup", ParamKind::kHash, BEHAVIOUR_PARAM(K, settings_.control_group)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

bool CCreateHill::OnActivate() {
  CGameModeRegistry& registry = CScriptManager::Get().GameModeRegistry();
  // The type is checked as well as the name, so an object of another kind with the same name does
  // not keep the hill from being made.
  if (CModeObject* made = registry.FindByName(NameHash()); made != nullptr && made->type_id == kModeHill) return false;
  registry.AddHill(NameHash(), settings_);
  return false;
}

// --- CCreateExplosiveTarget ---------------------------------------------------

void CCreateExplosiveTarget::ReadParam(const char* key, const char* value) {
  CBehavior::ReadParam(key, value);
  using K = CCreateExplosiveTarget;
  static const ParamKey<K> kKeys[] = {
      {"Position", ParamKind::kHash, BEHAVIOUR_PARAM(K, position)},
      {"ViewArea", ParamKind::kHash, BEHAVIOUR_PARAM(K, view_area)},
      {"CursorArea", ParamKind::kHash, BEHAVIOUR_PARAM(K, cursor_area)},
      {"PlantCinematic", ParamKind::kHash, BEHAVIOUR_PARAM(K, plant_cinematic)},
      {"Owner", ParamKind::kHash, BEHAVIOUR_PARAM(K, owner)},
      {"TargetActive", ParamKind::kHash, BEHAVIOUR_PARAM(K, target_active)},
      {"TargetDestroyed", ParamKind::kHash, BEHAVIOUR_PARAM(K, target_destroyed)},
      {"ReportMenuName", ParamKind::kHash, BEHAVIOUR_PARAM(K, report_menu_name)},
      {"PlantedMsg", ParamKind::kHash, BEHAVIOUR_PARAM(K, planted_message)},
      {"DetonationsRequired", ParamKind::kInt, BEHAVIOUR_PARAM(K, detonations_required)},
      {"DetonationTimer", ParamKind::kFloat, BEHAVIOUR_PARAM(K, detonation_timer)},
      {"UseDetonationTimer", ParamKind::kFlagOne, BEHAVIOUR_PARAM(K, use_detonation_timer)},
      {"CanDisarm", ParamKind::kFlagOne, BEHAVIOUR_PARAM(K, can_disarm)},
      {"RunToPos", ParamKind::kFlagOne, BEHAVIOUR_PARAM(K, run_to_position)},
      {"DepleteInventory", ParamKind::kFlagOne, BEHAVIOUR_PARAM(K, deplete_inventory)},
      {"UseReportMenuDetonation", ParamKind::kFlagOne, BEHAVIOUR_PARAM(K, use_report_menu_detonation)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

// Makes the target at load and leaves enabling it to Activate. The fields are copied once, so
// changing them on the behaviour afterwards does not reach the target.
void CCreateExplosiveTarget::OnLoaded() {
  CGameModeRegistry& registry = CScriptManager::Get().GameModeRegistry();
  CModeObject* target = registry.CreateObject(kModeExplosiveTarget);
  if (target == nullptr) return;
  // Activate finds the target by this hash; without it the object could not be enabled later.
  target->name_hash = NameHash();
  // Placement needs both an item and a named point; if either is missing, the object keeps the
  // position it was created with.
  if (CModeItem* item = AsItem(target))
    if (const CNamedPoint* at = CScriptManager::Get().FindNamedRecord(position)) item->SetPosition(at->position);
  auto* explosive = dynamic_cast<CExplosiveTarget*>(target);
  if (explosive == nullptr) return;
  explosive->detonations_required = detonations_required;
  explosive->use_detonation_timer = use_detonation_timer;
  explosive->detonation_timer = detonation_timer;
  // A record that names no owner leaves the target open to every faction:
  // an owner of 0 would let no unit plant it.
  if (owner != 0) explosive->owner_faction = owner;
  explosive->plant_cinematic = plant_cinematic;
  // The progress count starts from zero, next to the required number copied above.
  explosive->detonations = 0;
  explosive->target_active_trigger = target_active;
  explosive->deplete_inventory = deplete_inventory;
  explosive->can_disarm = can_disarm;
  explosive->target_destroyed_trigger = target_destroyed;
  explosive->report_menu_name = report_menu_name;
  explosive->planted_message = planted_message;
  explosive->run_to_position = run_to_position;
  explosive->cursor_area = cursor_area;
  explosive->view_area = view_area;
}

// Passing false reaches the base part only and does not disable a target that is already enabled.
// The gates are tested after the base part has run.
void CCreateExplosiveTarget::Activate(bool on) {
  CBehavior::Activate(on);
  if (!on || !PassesGates()) return;
  CModeObject* target = CScriptManager::Get().GameModeRegistry().FindByName(NameHash());
  // The type test keeps an unrelated object that shares the name from being enabled.
  if (target != nullptr && target->type_id == kModeExplosiveTarget) target->Enable();
}

// --- the trigger kinds --------------------------------------------------------

void CMatchTriggerBehavior::Activate(bool on) {
  // The on flag matters only to the base part: the update is scheduled for false as well.
  // UpdateCallback is virtual, so this one body schedules the Update of whichever derived kind is
  // running.
  CBehavior::Activate(on);
  ScheduleCallback(UpdateCallback(), CManualTrigger::Create(true, true, 0), 0.0f);
}

void CCreateTicketTrigger::ReadParam(const char* key, const char* value) {
  CBehavior::ReadParam(key, value);
  // Needs the keyword step, because CompareMatchCount answers false for any hash other than its
  // three constants.
  if (ParamKeyIs(key, "CompareType")) return ReadKeyword(value, compare_);
  using K = CCreateTicketTrigger;
  static const ParamKey<K> kKeys[] = {
      {"ManualTrigger", ParamKind::kHash, BEHAVIOUR_PARAM(K, manual_trigger_)},
      {"Slot", ParamKind::kHash, BEHAVIOUR_PARAM(K, slot_name_)},
      {"Value", ParamKind::kInt, BEHAVIOUR_PARAM(K, value_)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

// A slot takes precedence over a faction of the same name, so at most one of the two fields is
// nonzero. If neither exists, both are 0 and the first Update ends the polling.
bool CCreateTicketTrigger::OnActivate() {
  const CFactionManager& factions = CFactionManager::Get();
  found_slot_ = factions.FindSlot(slot_name_) != nullptr ? slot_name_ : 0;
  found_faction_ = found_slot_ == 0 && factions.FindFaction(slot_name_) != nullptr ? slot_name_ : 0;
  return true;
}

bool CCreateTicketTrigger::Update() {
  // The slot or faction found at the activation, looked up by name so that
  // a record gone with the level is never read.
  const CFactionManager& factions = CFactionManager::Get();
  const CFactionSlot* slot = found_slot_ != 0 ? factions.FindSlot(found_slot_) : nullptr;
  const CFaction* faction = slot == nullptr && found_faction_ != 0 ? factions.FindFaction(found_faction_) : nullptr;
  if (slot == nullptr && faction == nullptr) return false;
  // Both sources follow the same convention, where a negative count means unlimited, which
  // CompareMatchCount handles.
  const int32_t count = slot != nullptr ? slot->tickets : faction->reserves;
  const bool result = CompareMatchCount(count, compare_, value_);
  // Read before the write below so that a line is logged only when the result flips, not at every
  // update.
  bool before = false;
  if (CManualTrigger::GetValueByName(manual_trigger_, before) && before != result)
    LOG_INFO("script", "ticket trigger %08X: count %d against %d -> %s", NameHash(), count, value_,
             result ? "true" : "false");
  // Written on every update, false included, so the trigger drops again once the comparison stops
  // holding. The versus and score triggers only ever raise theirs.
  CManualTrigger::SetByName(manual_trigger_, result, 0);
  return true;
}

void CCreateVSTrigger::ReadParam(const char* key, const char* value) {
  CBehavior::ReadParam(key, value);
  using K = CCreateVSTrigger;
  static const ParamKey<K> kKeys[] = {
      {"ManualTrigger", ParamKind::kHash, BEHAVIOUR_PARAM(K, manual_trigger_)},
      {"Killers", ParamKind::kHash, BEHAVIOUR_PARAM(K, killers_)},
      {"Targets", ParamKind::kHash, BEHAVIOUR_PARAM(K, targets_)},
      {"Value", ParamKind::kInt, BEHAVIOUR_PARAM(K, value_)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

// A name that is no faction at this moment is treated as a group name, and the choice stays until
// the next activation.
bool CCreateVSTrigger::OnActivate() {
  const CFactionManager& factions = CFactionManager::Get();
  killers_group_ = factions.FindFaction(killers_) == nullptr ? 1 : 0;
  targets_group_ = factions.FindFaction(targets_) == nullptr ? 1 : 0;
  return true;
}

bool CCreateVSTrigger::Matches(const CCore* unit, uint32_t name, bool group) const {
  if (unit == nullptr) return false;
  return group ? CGroupManager::Get().IsUnitInGroup(name, unit) : unit->GetFaction() == name;
}

bool CCreateVSTrigger::Update() {
  // The countdown starts at 0, so the first call scans at once; after that it is reset to 30 and
  // every 30th call scans.
  if (--countdown_ > 0) return true;
  countdown_ = kScanUpdates;
  // The new latest time is gathered apart from latest_time_, which must not move during the loop.
  // With latest_time_ at 10 and hits at 12, 12 and 11, all three are counted; moving it at the
  // first hit would drop the other two.
  float latest = latest_time_;
  for (const auto& action : CScoreKeeper::Get().Actions()) {
    if (action == nullptr || !action->IsHit() || !(action->time > latest_time_)) continue;
    // Advances for hits that match neither side too, so they are not examined again at the next
    // scan.
    if (action->time > latest) latest = action->time;
    if (Matches(action->GetActingUnit(), killers_, killers_group_ != 0) &&
        Matches(action->GetAffectedUnit(), targets_, targets_group_ != 0))
      ++kills_;
  }
  latest_time_ = latest;
  bool before = false;
  const bool known = CManualTrigger::GetValueByName(manual_trigger_, before);
  // Once the value is reached, the trigger is set again at each scan, while the log line appears
  // only if it was known and still false. A value of 0 is met by the first scan, without any kill.
  if (kills_ >= value_ && CManualTrigger::SetByName(manual_trigger_, true, 0) && known && !before)
    LOG_INFO("script", "versus trigger %08X: %d kills of %08X by %08X", NameHash(), kills_, targets_, killers_);
  return true;
}

// Pass 4 writes and pass 5 reads, in the same order: countdown, latest time, kills. Saving the
// time together with the kills keeps hits already counted from being added again after a load.
void CCreateVSTrigger::Serialize(CBitStream& stream, int pass) {
  CBehavior::Serialize(stream, pass);
  if (pass == 4) {
    stream.WriteBits(static_cast<uint32_t>(countdown_), 32);
    stream.WriteFloat(latest_time_);
    stream.WriteBits(static_cast<uint32_t>(kills_), 32);
  } else if (pass == 5) {
    // Three 32-bit values make 96 bits. A shorter stream is noted as a fault before any of the
    // three fields is touched.
    if (ModeBitsLeft(stream) < 96) return NoteScriptLoadFault("a versus trigger's count");
    countdown_ = static_cast<int32_t>(stream.ReadBits(32));
    latest_time_ = stream.ReadFloat();
    kills_ = static_cast<int32_t>(stream.ReadBits(32));
  }
}

void CCreateScoreTrigger::ReadParam(const char* key, const char* value) {
  CBehavior::ReadParam(key, value);
  if (ParamKeyIs(key, "ScoreEvent")) return ReadKeyword(value, event_);
  using K = CCreateScoreTrigger;
  static const ParamKey<K> kKeys[] = {
      {"ManualTrigger", ParamKind::kHash, BEHAVIOUR_PARAM(K, manual_trigger_)},
      {"Faction", ParamKind::kHash, BEHAVIOUR_PARAM(K, faction_)},
      {"Value", ParamKind::kInt, BEHAVIOUR_PARAM(K, value_)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

// Recounts from scratch at each call and keeps no state. With five hits by the faction, one of
// them on its own unit, kills gives 5 and enemy kills gives 4.
int32_t CCreateScoreTrigger::CountEvent(uint32_t faction, uint32_t event) {
  // The id wraps, so a faction hash of 0xFFFFFFF0 gives 9984.
  const CScoreTarget scorer(FactionTargetId(faction), kTargetFaction, faction);
  int32_t count = 0;
  // Spawns come from the cores' own counters, not from the score actions, so only cores still in
  // the list under this faction contribute.
  if (event == kScoreEventSpawned) {
    for (const CCore* core : CSpawnManager::Get().cores)
      if (core != nullptr && core->GetFaction() == faction) count += static_cast<int32_t>(core->spawn_count);
    return count;
  }
  for (const auto& action : CScoreKeeper::Get().Actions()) {
    if (action == nullptr) continue;
    switch (event) {
      case kScoreEventKills:
        // The conditional binds looser than the && terms, so the whole test adds either 1 or 0.
        count += action->IsHit() && scorer.IsSame(action->acting) ? 1 : 0;
        break;
      case kScoreEventEnemyKills:
        // Hits of another faction's units.
        count += action->IsHit() && scorer.IsSame(action->acting) && action->affected != nullptr &&
                         !scorer.IsSame(action->affected)
                     ? 1
                     : 0;
        break;
      case kScoreEventEvacuations:
        // Matches the affected side, unlike the kill events, which match the acting one.
        count += action->kind == kScoreCasualtyEvacuation && scorer.IsSame(action->affected) ? 1 : 0;
        break;
      default:
        return 0;
    }
  }
  return count;
}

bool CCreateScoreTrigger::Update() {
  // Without this test an unknown event would count as 0 and raise the trigger whenever the value
  // is 0 or less.
  if (event_ != kScoreEventSpawned && event_ != kScoreEventEnemyKills && event_ != kScoreEventKills &&
      event_ != kScoreEventEvacuations)
    return true;
  const int32_t count = CountEvent(faction_, event_);
  if (count < value_) return true;
  CManualTrigger::SetByName(manual_trigger_, true, 0);
  LOG_INFO("script", "score trigger %08X: %d of event %08X for %08X", NameHash(), count, event_, faction_);
  // Ends the polling once the value is reached; another Activate would schedule it anew.
  return false;
}

// --- CCreateRibbon ------------------------------------------------------------

void CCreateRibbon::ReadParam(const char* key, const char* value) {
  CBehavior::ReadParam(key, value);
  using K = CCreateRibbon;
  static const ParamKey<K> kKeys[] = {
      {"RibbonDesc", ParamKind::kHash, BEHAVIOUR_PARAM(K, description_)},
      {"RibbonID", ParamKind::kInt, BEHAVIOUR_PARAM(K, id_)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

bool CCreateRibbon::OnActivate() {
  // Bounds the id before it selects a ribbon slot. A record without RibbonID keeps id 0 and so
  // names the first one.
  if (id_ < 0 || id_ >= kRibbonSlots) return true;
  CScoreKeeper::Get().SetRibbon(id_, description_);
  return true;
}
