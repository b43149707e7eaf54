/*
 * Turns script records into the rules of a match. ReadParam gathers the keys into fields, and the
 * start or activation step hands them on to the faction manager, the spawn nodes or the game-mode
 * registry. Capture and explosives create a registry module, fill it and only then start it, while
 * reserves alter a faction and nodes that already exist. The timer creates a registry object under
 * the record's own name and uses that name to recognise it on a later activation. The stored form
 * of the timer record is read and written through one shared field walk, so both directions keep
 * the same layout.
 */
#include "script/actions/match_module_behaviours.h"

#include <bit>

#include "core/debug/log.h"
#include "rules/faction_manager.h"
#include "script/npc/game_mode_registry.h"
#include "script/script_callback.h"
#include "script/script_manager.h"
#include "script/script_records.h"
#include "world/mode_object.h"
#include "world/spawn_node.h"
#include "world/world_services.h"

REGISTER_SCRIPT_DESCRIPTOR(CAddModule_Capture, "[CAddModule_CaptureDescriptor]")
REGISTER_SCRIPT_DESCRIPTOR(CAddModule_Explosives, "[CAddModule_ExplosivesDescriptor]")
REGISTER_SCRIPT_DESCRIPTOR(CAddModule_Reserves, "[CAddModule_ReservesDescriptor]")
REGISTER_SCRIPT_DESCRIPTOR(CAddModule_Timer, "[CAddModule_TimerDescriptor]")
REGISTER_SCRIPT_DESCRIPTOR(CAddModule_KOH, "[CAddModule_KOHDescriptor]")
SCRIPT_MEMBER_CALLBACK(CAddModule_Capture, OnStart);
SCRIPT_MEMBER_CALLBACK(CAddModule_Explosives, OnStart);
SCRIPT_MEMBER_CALLBACK(CAddModule_Reserves, OnStart);

namespace {

// Puts the lowest byte first whatever the host's byte order: 78 56 34 12 gives 0x12345678. Each
// byte is widened to uint32_t before its shift, since a plain uint8_t would become a signed int
// and a shift by 24 could reach its sign bit.
uint32_t LittleWord(const uint8_t* at) {
  return uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 | uint32_t{at[3]} << 24;
}

// The order of these calls is the stored layout: ten words, then four flag bytes, 44 bytes in all,
// which must agree with kModeTimerRecordBytes. Moving or adding a field changes reading and
// writing together, and bytes stored earlier would no longer fit. Record is deduced as const when
// writing and non-const when reading.
template <class Record, class Word, class Byte>
void ForEachTimerField(Record& r, Word&& word, Byte&& byte) {
  word(r.lifetime);
  word(r.end_trigger);
  word(r.message_time[0]);
  word(r.message_time[1]);
  word(r.message_key[0]);
  word(r.message_key[1]);
  word(r.message_cinematic[0]);
  word(r.message_cinematic[1]);
  word(r.message_trigger[0]);
  word(r.message_trigger[1]);
  // The flags come after all the words, at bytes 40 to 43, so every word starts at a multiple of
  // four.
  byte(r.message_highlight[0]);
  byte(r.message_highlight[1]);
  byte(r.message_shown[0]);
  byte(r.message_shown[1]);
}

// Keeps a float's bit pattern, so 1.0f is stored as 0x3F800000. An ordinary conversion to uint32_t
// would lose the fraction and turn 2.5 into 2.
uint32_t WordBits(float value) { return std::bit_cast<uint32_t>(value); }
uint32_t WordBits(uint32_t value) { return value; }
// The overload is picked by the field's type, so the walk need not tell floats from integers. The
// field is taken by reference without conversion: a word of a type other than these two would not
// compile.
void FromBits(float& field, uint32_t bits) { field = std::bit_cast<float>(bits); }
void FromBits(uint32_t& field, uint32_t bits) { field = bits; }

}  // namespace

// All checks come before the first write, so a false return leaves the record untouched. Bytes
// beyond the record's size are ignored.
bool ReadModeTimerRecord(const uint8_t* bytes, uint32_t length, ModeTimerRecord* record) {
  if (bytes == nullptr || record == nullptr || length < kModeTimerRecordBytes) return false;
  // Both lambdas advance this one offset, so the flags carry on where the words end.
  uint32_t at = 0;
  ForEachTimerField(
      *record,
      [&](auto& field) {
        FromBits(field, LittleWord(bytes + at));
        at += 4;
      },
      [&](uint8_t& flag) { flag = bytes[at++]; });
  return true;
}

// The array reference fixes the buffer's size at compile time, so no length check is needed here.
void WriteModeTimerRecord(const ModeTimerRecord& record, uint8_t (&bytes)[kModeTimerRecordBytes]) {
  uint32_t at = 0;
  ForEachTimerField(
      record,
      [&](const auto& field) {
        const uint32_t bits = WordBits(field);
        // Lowest byte first, mirroring LittleWord: 0x12345678 is written as 78 56 34 12.
        for (int i = 0; i < 4; ++i) bytes[at++] = static_cast<uint8_t>(bits >> (8 * i));
      },
      [&](const uint8_t& flag) { bytes[at++] = flag; });
}

// --- CAddModule_Capture -------------------------------------------------------

void CAddModule_Capture::ReadParam(const char* key, const char* value) {
  // The base gets every line first and the table gets it afterwards in any case, as no result is
  // tested in between.
  CBehavior::ReadParam(key, value);
  using K = CAddModule_Capture;
  // "GenericString" fills objects_ while the other keys fill settings_, because OnStart hands the
  // two to Configure as separate arguments.
  static const ParamKey<K> kKeys[] = {
      {"ObjectsAtStart", ParamKind::kInt, BEHAVIOUR_PARAM(K, settings_.objects_at_start)},
      {"ObjectsToWin", ParamKind::kInt, BEHAVIOUR_PARAM(K, settings_.objects_to_win)},
      {"GenericString", ParamKind::kHashList, BEHAVIOUR_PARAM(K, objects_)},
      {"ScorePositions", ParamKind::kHash, BEHAVIOUR_PARAM(K, settings_.score_positions)},
      {"PickupCinematic", ParamKind::kHash, BEHAVIOUR_PARAM(K, settings_.pickup_cinematic)},
      {"ObjectPickedUp", ParamKind::kHash, BEHAVIOUR_PARAM(K, settings_.picked_up_trigger)},
      {"ObjectDropped", ParamKind::kHash, BEHAVIOUR_PARAM(K, settings_.dropped_trigger)},
      {"ObjectCaptured", ParamKind::kHash, BEHAVIOUR_PARAM(K, settings_.captured_trigger)},
      {"CarriedMsg", ParamKind::kHash, BEHAVIOUR_PARAM(K, settings_.carried_message)},
      {"CollectedMsg", ParamKind::kHash, BEHAVIOUR_PARAM(K, settings_.collected_message)},
      {"CapturedMsg", ParamKind::kHash, BEHAVIOUR_PARAM(K, settings_.captured_message)},
      {"DroppedMsg", ParamKind::kHash, BEHAVIOUR_PARAM(K, settings_.dropped_message)},
      {"CaptureCount", ParamKind::kHash, BEHAVIOUR_PARAM(K, settings_.capture_count_message)},
      {"CaptureOnCollection", ParamKind::kFlagOne, BEHAVIOUR_PARAM(K, settings_.capture_on_collection)},
      {"DespawnOnCapture", ParamKind::kFlagOne, BEHAVIOUR_PARAM(K, settings_.despawn_on_capture)},
      {"NoDrop", ParamKind::kFlagOne, BEHAVIOUR_PARAM(K, settings_.no_drop)},
      {"ShowScoreObjective", ParamKind::kFlagOne, BEHAVIOUR_PARAM(K, settings_.show_score_objective)},
      {"ScoreObjectiveMsg", ParamKind::kHash, BEHAVIOUR_PARAM(K, settings_.score_objective_message)},
      {"showDroppedObjective", ParamKind::kFlagOne, BEHAVIOUR_PARAM(K, settings_.show_dropped_objective)},
      {"DroppedObjectiveMsg", ParamKind::kHash, BEHAVIOUR_PARAM(K, settings_.dropped_objective_message)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

bool CAddModule_Capture::OnStart() {
  CModule_Capture* module = CScriptManager::Get().GameModeRegistry().AddCaptureModule();
  std::vector<uint32_t> stands;
  // Order and repeats are kept: a list of a, b, a passes three entries on.
  for (uint32_t object : objects_) stands.push_back(object);
  module->Configure(settings_, stands);
  // Configure has to come first, so that the module starts with this record's settings and stands.
  module->Start();
  return false;
}

// --- CAddModule_Explosives ----------------------------------------------------

void CAddModule_Explosives::ReadParam(const char* key, const char* value) {
  CBehavior::ReadParam(key, value);
  using K = CAddModule_Explosives;
  // Target names are only stored at this point. OnStart looks them up, so a target need not exist
  // yet while the record is being read.
  static const ParamKey<K> kKeys[] = {
      {"TargetsAtStart", ParamKind::kInt, BEHAVIOUR_PARAM(K, block_.targets_at_start)},
      {"TargetsToWin", ParamKind::kInt, BEHAVIOUR_PARAM(K, block_.targets_to_win)},
      {"HasExplosivesMsg", ParamKind::kHash, BEHAVIOUR_PARAM(K, block_.has_explosives_message)},
      {"NeedsExplosivesMsg", ParamKind::kHash, BEHAVIOUR_PARAM(K, block_.needs_explosives_message)},
      {"ExplosiveSetMsg", ParamKind::kHash, BEHAVIOUR_PARAM(K, block_.explosive_set_message)},
      {"TrainedGroup", ParamKind::kHash, BEHAVIOUR_PARAM(K, block_.trained_group)},
      {"EquippedGroup", ParamKind::kHash, BEHAVIOUR_PARAM(K, block_.equipped_group)},
      {"WinningFaction", ParamKind::kHash, BEHAVIOUR_PARAM(K, block_.winning_faction)},
      {"InfiniteExplosives", ParamKind::kFlagOne, BEHAVIOUR_PARAM(K, block_.infinite_explosives)},
      {"ExplosivesAtCaches", ParamKind::kFlagOne, BEHAVIOUR_PARAM(K, block_.explosives_at_caches)},
      {"AllowDisarming", ParamKind::kFlagOne, BEHAVIOUR_PARAM(K, block_.allow_disarming)},
      {"ShowTotalDestroyed", ParamKind::kFlagOne, BEHAVIOUR_PARAM(K, block_.show_total_destroyed)},
      {"SetVictoryTrigger", ParamKind::kFlagOne, BEHAVIOUR_PARAM(K, block_.set_victory_trigger)},
      {"TargetsAsPrimaries", ParamKind::kFlagOne, BEHAVIOUR_PARAM(K, block_.targets_as_primaries)},
      {"TargetsAsSecondaries", ParamKind::kFlagOne, BEHAVIOUR_PARAM(K, block_.targets_as_secondaries)},
      {"GenericString", ParamKind::kHashList, BEHAVIOUR_PARAM(K, targets_)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

bool CAddModule_Explosives::OnStart() {
  CGameModeRegistry& registry = CScriptManager::Get().GameModeRegistry();
  CModule_Explosives* module = registry.AddExplosivesModule();
  // The block goes over as its stored bytes, read back field by field.
  uint8_t bytes[kExplosivesBlockBytes];
  // Only what this write and read pair covers reaches the module. A field added to the block but
  // not to both functions would keep the module's own value, whatever the script said.
  WriteExplosivesBlock(block_, bytes);
  ReadExplosivesBlock(bytes, kExplosivesBlockBytes, &module->block);
  // A name that finds no explosive target is skipped: the start and the
  // count read only targets.
  for (uint32_t name : targets_) {
    // The lookup goes by name alone and can return an object of another kind, hence the type test
    // as well as the null test.
    const CModeObject* target = registry.FindByName(name);
    if (target == nullptr || target->type_id != kModeExplosiveTarget) {
      LOG_WARN("script", "%s %08X: %08X names no explosive target, skipped", GetClassName(), NameHash(), name);
      continue;
    }
    // The module keeps object ids, not name hashes or pointers. A target listed twice is added
    // twice, as nothing here drops repeats.
    module->targets.push_back(target->id);
  }
  // Comes after the loop so that the target list is complete. If no name was usable, the module is
  // started all the same.
  module->Start();
  return false;
}

// --- CAddModule_Reserves ------------------------------------------------------

void CAddModule_Reserves::ReadParam(const char* key, const char* value) {
  CBehavior::ReadParam(key, value);
  using K = CAddModule_Reserves;
  // "ReservesSpawning" is held as a hash and becomes a mode number only in OnStart.
  static const ParamKey<K> kKeys[] = {
      {"Faction", ParamKind::kHash, BEHAVIOUR_PARAM(K, faction_)},
      {"ReservesSpawning", ParamKind::kHash, BEHAVIOUR_PARAM(K, mode_word_)},
      {"FodderGroup", ParamKind::kHash, BEHAVIOUR_PARAM(K, fodder_group_)},
      {"ReservesOnKill", ParamKind::kFlagOne, BEHAVIOUR_PARAM(K, reserves_on_kill_)},
      {"InitialReserves", ParamKind::kInt, BEHAVIOUR_PARAM(K, initial_reserves_)},
      {"GenericString", ParamKind::kHashList, BEHAVIOUR_PARAM(K, nodes_)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

// The gates are tested here and not in OnStart, so a direct call of OnStart sets the reserves up
// regardless of difficulty.
void CAddModule_Reserves::Activate(bool on) {
  if (on && PassesGates()) OnStart();
}

// The faction and the nodes are handled independently: if the faction is not found, its reserves
// are skipped, yet the listed nodes still take the faction's hash.
bool CAddModule_Reserves::OnStart() {
  if (CFaction* faction = CFactionManager::Get().FindFaction(faction_)) {
    faction->reserves_on_kill = reserves_on_kill_;
    faction->SetReserves(initial_reserves_);
    const int32_t mode = ReservesModeOfWord(mode_word_);
    // A negative result leaves the faction's present mode standing; 0 is a mode like the others
    // and is stored.
    if (mode >= 0) faction->reserves_mode = mode;
    LOG_INFO("script", "faction %08X: reserves %d, mode %d%s", faction_, faction->reserves, faction->reserves_mode,
             reserves_on_kill_ != 0 ? ", a reserve for each kill" : "");
  }
  // Names without a node are passed over silently. A node named by two records keeps the values of
  // the one started last.
  for (uint32_t name : nodes_) {
    CSpawnNode* node = CSpawnManager::Get().FindSpawnNode(name);
    if (node == nullptr) continue;
    // Overwritten even if the record had no "FodderGroup" line, in which case the node's group
    // becomes 0.
    node->fodder_group = fodder_group_;
    node->reserves_faction = faction_;
  }
  return false;
}

// --- CAddModule_Timer ---------------------------------------------------------

void CAddModule_Timer::ReadParam(const char* key, const char* value) {
  CBehavior::ReadParam(key, value);
  using K = CAddModule_Timer;
  // "Msg1" keys fill index 0 and "Msg2" keys index 1. The message_shown flags have no key, since
  // they are running state that OnActivate clears.
  static const ParamKey<K> kKeys[] = {
      {"Lifetime", ParamKind::kFloat, BEHAVIOUR_PARAM(K, record_.lifetime)},
      {"EndTrigger", ParamKind::kHash, BEHAVIOUR_PARAM(K, record_.end_trigger)},
      {"Msg1Time", ParamKind::kFloat, BEHAVIOUR_PARAM(K, record_.message_time[0])},
      {"Msg2Time", ParamKind::kFloat, BEHAVIOUR_PARAM(K, record_.message_time[1])},
      {"Msg1Key", ParamKind::kHash, BEHAVIOUR_PARAM(K, record_.message_key[0])},
      {"Msg2Key", ParamKind::kHash, BEHAVIOUR_PARAM(K, record_.message_key[1])},
      {"Msg1Cinema", ParamKind::kHash, BEHAVIOUR_PARAM(K, record_.message_cinematic[0])},
      {"Msg2Cinema", ParamKind::kHash, BEHAVIOUR_PARAM(K, record_.message_cinematic[1])},
      {"Msg1Trigger", ParamKind::kHash, BEHAVIOUR_PARAM(K, record_.message_trigger[0])},
      {"Msg2Trigger", ParamKind::kHash, BEHAVIOUR_PARAM(K, record_.message_trigger[1])},
      {"Msg1Highlight", ParamKind::kFlagOne, BEHAVIOUR_PARAM(K, record_.message_highlight[0])},
      {"Msg2Highlight", ParamKind::kFlagOne, BEHAVIOUR_PARAM(K, record_.message_highlight[1])},
  };
  ReadParamTable(*this, kKeys, key, value);
}

// Makes at most one clock per record name: an earlier timer of that name ends the call at once,
// while an object of another kind under the name does not count. Every way out returns true,
// including the one where no object could be made.
bool CAddModule_Timer::OnActivate() {
  CGameModeRegistry& registry = CScriptManager::Get().GameModeRegistry();
  // The post-load re-run of an activation finds the timer it made before.
  if (CModeObject* made = registry.FindByName(NameHash()); made != nullptr && made->type_id == kModeTimer) return true;
  // Works on a copy, so record_ stays as it was read. Both shown flags are cleared in the copy, so
  // the new clock begins with neither message marked as shown.
  ModeTimerRecord record = record_;
  record.message_shown[0] = record.message_shown[1] = 0;
  CModeObject* timer = registry.CreateObject(kModeTimer);
  if (timer == nullptr) {
    LOG_WARN("script", "%s %08X: no timer object made (%.1f s, end trigger %08X)", GetClassName(), NameHash(),
             static_cast<double>(record.lifetime), record.end_trigger);
    return true;
  }
  // This name is what the lookup at the top finds on a re-run; without it, each further activation
  // would add another clock.
  timer->name_hash = NameHash();
  // An unchecked cast: it relies on CreateObject making a CModeTimer for kModeTimer.
  auto* clock = static_cast<CModeTimer*>(timer);
  // The record goes in before Enable, so the clock is not switched on without its lifetime and end
  // trigger.
  clock->CopyRecord(record);
  clock->Enable();
  LOG_INFO("script", "timer object 0x%08X added: %.1f s, end trigger %08X", NameHash(),
           static_cast<double>(record.lifetime), record.end_trigger);
  return true;
}
