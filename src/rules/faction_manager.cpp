/*
 * Keeps the level's factions and slots and ties units to them. A faction names its slots and a
 * slot names its groups by hash, so links are looked up on use and an unknown name is skipped.
 * Factions and slots come from level records, direct calls or CreateDefaults, and the manager owns
 * them until Reset. AssignCoreFactions then follows faction, slot, group and member to stamp
 * units. SetUpGroupCommands reads the same slot groups, so spawn-group names must have been
 * resolved by AssignCoreFactions before it runs.
 */
#include "rules/faction_manager.h"

#include <algorithm>
#include <new>
#include <utility>

#include "ai/ai_actor.h"
#include "ai/core_registry.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/memory/mem_alloc.h"
#include "rules/faction_console.h"
#include "rules/rules_services.h"
#include "script/npc/group_manager.h"
#include "shell/lobby_slots.h"
#include "shell/shell_services.h"
#include "world/core.h"
#include "world/game_object.h"
#include "world/world_services.h"

namespace {

// GetDefaultFaction and GetLocalPlayerFaction fall back to this name when the one they were asked
// for has no faction.
constexpr uint32_t kFirstFaction = CrcStringConst("FirstFaction");
constexpr uint32_t kSpectatorFaction = CrcStringConst("SpectatorFaction");
constexpr uint32_t kSoldierKind = 2;
constexpr int kFireTeamSize = 4;

// Reads a little-endian word byte by byte, so the payload needs no alignment: bytes 78 56 34 12
// give 0x12345678. The caller checks the bounds.
uint32_t Word(const uint8_t* p, uint32_t at) {
  return uint32_t(p[at]) | uint32_t(p[at + 1]) << 8 | uint32_t(p[at + 2]) << 16 | uint32_t(p[at + 3]) << 24;
}

void CopyList(const CList<uint32_t>& from, CList<uint32_t>* to) {
  for (uint32_t value : from) to->PushBack(value);
}

// Builds the record inside a MemAlloc block and passes a failed allocation on as null. Such a
// record must go back through DeleteRecord, which runs the destructor by hand before MemFree;
// plain delete would not match the allocation.
template <class T>
T* NewRecord() {
  void* block = MemAlloc(sizeof(T));
  return block != nullptr ? new (block) T : nullptr;
}
template <class T>
void DeleteRecord(T* record) {
  if (record == nullptr) return;
  record->~T();
  MemFree(record);
}

uint32_t NameHash(const char* text, const char* fallback) {
  return CrcString(0, text != nullptr ? text : fallback);
}

}  // namespace

// The mode is the word's index in kReservesSpawningWords, 0 to 2, or -1 for an unknown word.
int32_t ReservesModeOfWord(uint32_t word_hash) {
  for (int32_t mode = 0; mode < 3; ++mode)
    if (kReservesSpawningWords[mode] == word_hash) return mode;
  return -1;
}

// Both size checks come before the first write, so a refused payload leaves `record` as it was.
// `why` is optional and is set only on refusal.
bool ReadFactionRecord(const uint8_t* payload, uint32_t length, FactionLevelRecord* record, std::string* why) {
  if (payload == nullptr || length < kFactionRecordHeader) {
    if (why != nullptr) *why = "shorter than its 60-byte header";
    return false;
  }
  const uint32_t names = Word(payload, 52);
  // The 64-bit product keeps a huge count from wrapping round to a small size and passing. Three
  // names need 60 + 4 x 3 = 72 bytes; a longer payload is accepted and its tail ignored.
  if (kFactionRecordHeader + 4ull * names > length) {
    if (why != nullptr) *why = "its " + std::to_string(names) + " slot names run past its " + std::to_string(length) +
                               " bytes";
    return false;
  }
  record->name = Word(payload, 0);
  record->display_key = Word(payload, 4);
  record->colour = Word(payload, 12);
  for (int i = 0; i < kFireTeams; ++i) record->fire_teams[i] = Word(payload, 16 + 4 * i);
  record->eliminated_trigger = Word(payload, 44);
  record->victory_trigger = Word(payload, 48);
  record->squad_interface = payload[56] != 0 ? 1 : 0;
  // Cleared so that a reused record does not keep the names of an earlier payload.
  record->slot_names.Clear();
  for (uint32_t i = 0; i < names; ++i) record->slot_names.PushBack(Word(payload, kFactionRecordHeader + 4 * i));
  return true;
}

// Works like ReadFactionRecord with a 32-byte header: two group ids need 32 + 4 x 2 = 40 bytes,
// and nothing is written on refusal.
bool ReadSlotRecord(const uint8_t* payload, uint32_t length, SlotLevelRecord* record, std::string* why) {
  if (payload == nullptr || length < kSlotRecordHeader) {
    if (why != nullptr) *why = "shorter than its 32-byte header";
    return false;
  }
  const uint32_t groups = Word(payload, 24);
  if (kSlotRecordHeader + 4ull * groups > length) {
    if (why != nullptr) *why = "its " + std::to_string(groups) + " group ids run past its " + std::to_string(length) +
                               " bytes";
    return false;
  }
  record->name = Word(payload, 0);
  record->cannot_spawn_trigger = Word(payload, 12);
  record->out_of_tickets_trigger = Word(payload, 16);
  record->tickets = static_cast<int32_t>(Word(payload, 20));
  // The stored byte has the opposite sense: 0 makes the slot required, any other value makes it
  // optional.
  record->required = payload[28] == 0 ? 1 : 0;
  record->groups.Clear();
  for (uint32_t i = 0; i < groups; ++i) record->groups.PushBack(Word(payload, kSlotRecordHeader + 4 * i));
  return true;
}

// A count of -1 is a marker that no delta changes. Other counts are summed in 64 bits and clamped
// to 0..INT32_MAX, so 5 with a delta of -8 gives 0, and a large loss can never land on -1 by
// accident.
void CFaction::AddReserves(int32_t delta) {
  if (reserves == -1) return;
  const int64_t sum = int64_t{reserves} + delta;
  reserves = sum < 0 ? 0 : (sum > INT32_MAX ? INT32_MAX : static_cast<int32_t>(sum));
}

// Follows the same rule as AddReserves: -1 stays put and other counts clamp, so 3 tickets with a
// delta of -5 become 0.
void CFactionSlot::AddTickets(int32_t delta) {
  if (tickets == -1) return;
  const int64_t sum = int64_t{tickets} + delta;
  tickets = sum < 0 ? 0 : (sum > INT32_MAX ? INT32_MAX : static_cast<int32_t>(sum));
}

CFactionManager& CFactionManager::Get() {
  static CFactionManager manager;
  return manager;
}

CFactionManager::~CFactionManager() { Reset(); }

CFaction* CFactionManager::FindFaction(uint32_t name_hash) const {
  for (CFaction* faction : factions_)
    if (faction->name == name_hash) return faction;
  return nullptr;
}

CFactionSlot* CFactionManager::FindSlot(uint32_t name_hash) const {
  for (CFactionSlot* slot : slots_)
    if (slot->name == name_hash) return slot;
  return nullptr;
}

// Membership is by name, so when several factions list the slot the one created first wins.
CFaction* CFactionManager::FindFactionOfSlot(const CFactionSlot* slot) const {
  if (slot == nullptr) return nullptr;
  for (CFaction* faction : factions_)
    if (faction->slot_names.Find(slot->name) != nullptr) return faction;
  return nullptr;
}

// Searches slots in creation order and their groups in list order; the first group that holds the
// unit decides.
CFactionSlot* CFactionManager::FindSlotOfUnit(const CCore* unit) const {
  if (unit == nullptr) return nullptr;
  const CGroupManager& groups = CGroupManager::Get();
  for (CFactionSlot* slot : slots_) {
    for (uint32_t id : slot->groups)
      if (groups.IsUnitInGroup(id, unit)) return slot;
  }
  return nullptr;
}

// Reads the faction hash stamped on the game object, not the slot lists, so the answer follows
// what AssignCoreFactions last wrote. Without a unit it searches for name 0.
CFaction* CFactionManager::FindFactionOfObject(const CAIActor* actor) const {
  const CGameObject* unit = actor != nullptr ? actor->GetUnit() : nullptr;
  return FindFaction(unit != nullptr ? unit->faction_hash : 0);
}

// Goes from the character's actor through the core registry to the core's own actor, and reads the
// faction from that actor's unit. A break anywhere in the chain, or a core actor that is no
// soldier, gives null without a search.
CFaction* CFactionManager::FindFactionOfCharacter(const CGameObject* character) const {
  const CAIActor* actor = character != nullptr ? character->GetAIActor() : nullptr;
  const CCore* core = actor != nullptr ? CCoreRegistry::FindByActor(actor) : nullptr;
  const CAIActor* core_actor = core != nullptr ? core->GetAIActor() : nullptr;
  const CAIActor* soldier = core_actor != nullptr ? core_actor->AsSoldier() : nullptr;
  const CGameObject* unit = soldier != nullptr ? soldier->GetUnit() : nullptr;
  return unit != nullptr ? FindFaction(unit->faction_hash) : nullptr;
}

CFaction* CFactionManager::GetDefaultFaction() const {
  if (CFaction* faction = FindFaction(default_name)) return faction;
  return FindFaction(kFirstFaction);
}

CFaction* GetLocalPlayerFaction() {
  const CFactionManager& manager = CFactionManager::Get();
  if (CFaction* faction = manager.FindFaction(CPlayerManager::Get().current_faction)) return faction;
  return manager.FindFaction(kFirstFaction);
}

// Returns the name of the faction actually found, which may be the fallback rather than the
// player's current_faction; 0 when neither exists.
uint32_t GetLocalPlayerFactionHash() {
  const CFaction* faction = GetLocalPlayerFaction();
  return faction != nullptr ? faction->name : 0;
}

// Names are unique: a name already taken returns null and leaves the existing faction unchanged,
// so the first creation wins. Null also means a failed allocation. The manager keeps ownership of
// the returned record.
CFaction* CFactionManager::CreateFaction(uint32_t name, const CList<uint32_t>& slot_names, uint32_t colour,
                                         const uint32_t (&fire_teams)[kFireTeams], uint32_t eliminated_trigger,
                                         uint32_t victory_trigger, uint32_t display_key, bool squad_interface) {
  TraceCall("CFactionManager::CreateFaction");
  if (FindFaction(name) != nullptr) return nullptr;
  CFaction* faction = NewRecord<CFaction>();
  if (faction == nullptr) return nullptr;
  faction->display_key = display_key;
  faction->name = name;
  CopyList(slot_names, &faction->slot_names);
  faction->squad_interface = squad_interface ? 1 : 0;
  // Without a squad interface the passed fire teams are ignored and the record keeps its initial
  // ones.
  if (squad_interface)
    for (int i = 0; i < kFireTeams; ++i) faction->fire_teams[i] = fire_teams[i];
  faction->eliminated_trigger = eliminated_trigger;
  faction->victory_trigger = victory_trigger;
  faction->colour = colour;
  factions_.PushBack(faction);
  CScoreKeeper::Get().AddFactionRow(name);
  return faction;
}

CFaction* CFactionManager::CreateFactionFromRecord(const FactionLevelRecord& record) {
  TraceCall("CFactionManager::CreateFactionFromRecord");
  CFaction* faction =
      CreateFaction(record.name, record.slot_names, record.colour, record.fire_teams, record.eliminated_trigger,
                    record.victory_trigger, record.display_key, record.squad_interface != 0);
  // Set only on factions that come from a level record; those made through CreateFaction directly
  // keep the field's initial value.
  if (faction != nullptr) faction->hot_move_default = 1;
  return faction;
}

CFaction* CFactionManager::CreateFactionFromRecord(const uint8_t* payload, uint32_t length) {
  FactionLevelRecord record;
  std::string why;
  if (!ReadFactionRecord(payload, length, &record, &why)) {
    LOG_ERROR(logcat::kFiles, "faction record %08X refused: %s", length >= 4 ? Word(payload, 0) : 0u, why.c_str());
    return nullptr;
  }
  return CreateFactionFromRecord(record);
}

// As with factions, a taken name returns null and changes nothing. With `resolve_spawn_groups`
// set, `groups` holds spawn-group names, which are of no use to group lookups until
// ResolveSpawnGroupSlots has replaced them.
CFactionSlot* CFactionManager::CreateSlot(uint32_t name, const CList<uint32_t>& groups, bool required,
                                          bool resolve_spawn_groups, uint32_t cannot_spawn_trigger,
                                          uint32_t out_of_tickets_trigger, int32_t tickets) {
  TraceCall("CFactionManager::CreateSlot");
  if (FindSlot(name) != nullptr) return nullptr;
  CFactionSlot* slot = NewRecord<CFactionSlot>();
  if (slot == nullptr) return nullptr;
  slot->name = name;
  CopyList(groups, &slot->groups);
  slot->required = required ? 1 : 0;
  slot->resolve_spawn_groups = resolve_spawn_groups ? 1 : 0;
  slot->cannot_spawn_trigger = cannot_spawn_trigger;
  slot->out_of_tickets_trigger = out_of_tickets_trigger;
  slot->SetTickets(tickets);
  slots_.PushBack(slot);
  return slot;
}

CFactionSlot* CFactionManager::CreateSlotFromRecord(const SlotLevelRecord& record) {
  TraceCall("CFactionManager::CreateSlotFromRecord");
  // Level records already carry script group ids, hence the false for resolving.
  return CreateSlot(record.name, record.groups, record.required != 0, false, record.cannot_spawn_trigger,
                    record.out_of_tickets_trigger, record.tickets);
}

CFactionSlot* CFactionManager::CreateSlotFromRecord(const uint8_t* payload, uint32_t length) {
  SlotLevelRecord record;
  std::string why;
  if (!ReadSlotRecord(payload, length, &record, &why)) {
    LOG_ERROR(logcat::kFiles, "slot record %08X refused: %s", length >= 4 ? Word(payload, 0) : 0u, why.c_str());
    return nullptr;
  }
  return CreateSlotFromRecord(record);
}

// Adds the two stock factions, settles the local player's faction and, if that is the first
// faction and does not exist yet, builds it with one slot from the soldiers present. Level
// factions should be created before this call, since an existing first faction ends it early and
// an existing name is never replaced. The cores must be there too, because they are sorted into
// groups here.
void CFactionManager::CreateDefaults(const char* faction_name, const char* group_name, const char* first_team,
                                     const char* second_team) {
  TraceCall("CFactionManager::CreateDefaults");
  const uint32_t no_teams[kFireTeams] = {};
  const CList<uint32_t> no_slots;
  CreateFaction(CrcStringConst("Default"), no_slots, kDefaultFactionColour, no_teams, 0, 0, 0, false);
  CreateFaction(kSpectatorFaction, no_slots, kDefaultFactionColour, no_teams, 0, 0, 0, false);

  // The local player's lobby record; its faction 0 plays the level's own
  // default faction, else the first faction. The player's record takes it.
  const uint32_t first_faction = NameHash(faction_name, "FirstFaction");
  const CLobbySlots* lobby = CLobbySlots::Get();
  uint32_t lobby_faction = lobby != nullptr ? lobby->LocalFaction() : 0;
  // A lobby faction of 0 means no choice: the level's default_name is used if set, else the first
  // faction.
  if (lobby_faction == 0) lobby_faction = default_name != 0 ? default_name : first_faction;
  CPlayerManager::Get().current_faction = lobby_faction;
  if (lobby_faction != first_faction || FindFaction(first_faction) != nullptr) return;

  CGroupManager& groups = CGroupManager::Get();
  const uint32_t first_group_id = NameHash(group_name, "FirstGroup");
  const uint32_t alpha_id = NameHash(first_team, "Alpha");
  const uint32_t bravo_id = NameHash(second_team, "Bravo");
  // All three groups are created before the loop, so the lookups inside it find existing groups
  // and the alpha reference is not moved by creating bravo.
  groups.GetOrCreateGroup(first_group_id).byte = 0;
  groups.GetOrCreateGroup(alpha_id).byte = 1;
  groups.GetOrCreateGroup(bravo_id).byte = 1;
  bool fire_teams = false;
  for (const CCore* core : CSpawnManager::Get().cores) {
    if (core == nullptr || core->control_kind != kSoldierKind) continue;
    // Looked up again for each core: creating a group may move the others.
    CGroupManager::Group& alpha = groups.GetOrCreateGroup(alpha_id);
    CGroupManager::Group& bravo = groups.GetOrCreateGroup(bravo_id);
    // Index 0 goes to alpha and 1 to bravo. Any other index, or a side other than 0, leaves the
    // soldier without a team and sends it to the first group.
    CGroupManager::Group* team = core->fire_team_index == 0 ? &alpha : core->fire_team_index == 1 ? &bravo : nullptr;
    if (core->GetSide() != 0) team = nullptr;
    if (team != nullptr && groups.IsUnitInGroup(team->name_hash, core)) {
      // The level's own group of that name lists it already: it stays, once.
      fire_teams = true;
    } else if (team != nullptr && team->units.size() < kFireTeamSize) {
      groups.MarkChanged(*team, core);
      fire_teams = true;
    } else {
      groups.MarkChanged(groups.GetOrCreateGroup(first_group_id), core);
    }
  }
  CList<uint32_t> slot_groups;
  // One soldier on either team is enough to make the slot list both team groups instead of the
  // first group.
  if (fire_teams) {
    slot_groups.PushBack(alpha_id);
    slot_groups.PushBack(bravo_id);
  } else {
    slot_groups.PushBack(first_group_id);
  }
  const uint32_t first_slot = CrcStringConst("FirstSlot");
  CreateSlot(first_slot, slot_groups, true, false, 0, 0, 0);
  CList<uint32_t> slot_names;
  slot_names.PushBack(first_slot);
  CFaction* faction =
      CreateFaction(first_faction, slot_names, kDefaultFactionColour, no_teams, 0, 0, 0, false);
  if (faction != nullptr) {
    // CreateFaction was called without a squad interface and so copied no fire teams; the flag and
    // the names are filled in here. All entries are zeroed first, leaving those after the first
    // two at 0, which AssignFireTeamIndices skips.
    faction->squad_interface = fire_teams ? 1 : 0;
    for (uint32_t& team : faction->fire_teams) team = 0;
    if (fire_teams) {
      faction->fire_teams[0] = alpha_id;
      faction->fire_teams[1] = bravo_id;
    }
  }
  // Lets GetDefaultFaction find this faction even when the caller gave it a name other than
  // FirstFaction.
  default_name = first_faction;
}

void CFactionManager::AssignFireTeamIndices() {
  TraceCall("CFactionManager::AssignFireTeamIndices");
  const CGroupManager& groups = CGroupManager::Get();
  // Soldiers already given an index. One listed in several teams keeps the first in faction and
  // team order, so a soldier in teams 0 and 1 of one faction gets 0.
  std::vector<const CCore*> placed;
  for (const CFaction* faction : factions_) {
    if (faction->squad_interface == 0) continue;
    for (int i = 0; i < kCommandedFireTeams; ++i) {
      const CGroupManager::Group* group = groups.FindGroup(faction->fire_teams[i]);
      if (group == nullptr || faction->fire_teams[i] == 0) continue;
      for (const CCore* member : group->units) {
        if (member == nullptr || member->control_kind != kSoldierKind) continue;
        if (std::find(placed.begin(), placed.end(), member) != placed.end()) continue;
        placed.push_back(member);
        // The group lists its cores read-only; the index is theirs to carry.
        const_cast<CCore*>(member)->fire_team_index = static_cast<uint8_t>(i);
        LOG_INFO("rules", "core %08X: fire team %d (%08X)", member->entity_id, i, faction->fire_teams[i]);
      }
    }
  }
}

// Replaces spawn-group names with script group ids in the slots that ask for it; names without a
// spawn group drop out. The flag stays set, so a second pass would look up the new ids as if they
// were names. Run it once for a set of slots.
void CFactionManager::ResolveSpawnGroupSlots() {
  const CSpawnManager& spawn = CSpawnManager::Get();
  for (CFactionSlot* slot : slots_) {
    if (slot->resolve_spawn_groups == 0) continue;
    CList<uint32_t> ids;
    for (uint32_t name : slot->groups) {
      const CSpawnEncounter* group = spawn.FindGroup(name);
      if (group != nullptr) ids.PushBack(spawn.ScriptGroupOf(*group));
    }
    slot->groups = std::move(ids);
  }
}

void CFactionManager::AssignCoreFactions() {
  TraceCall("CFactionManager::AssignCoreFactions");
  // Must come first: the loops below look up slot groups as script group ids.
  ResolveSpawnGroupSlots();
  const CGroupManager& groups = CGroupManager::Get();
  for (const CFaction* faction : factions_) {
    for (uint32_t slot_name : faction->slot_names) {
      const CFactionSlot* slot = FindSlot(slot_name);
      if (slot == nullptr) continue;
      for (uint32_t id : slot->groups) {
        const CGroupManager::Group* group = groups.FindGroup(id);
        if (group == nullptr) continue;
        for (const CCore* member : group->units) {
          if (member == nullptr) continue;
          // The group lists its cores read-only; the faction is theirs to carry.
          CCore* core = const_cast<CCore*>(member);
          // A later faction overwrites an earlier one, so a unit reached through two factions ends
          // with the one created last. The hash goes to both the core and its game object, because
          // the faction lookups by actor and by character read the game object's copy.
          core->SetFaction(faction->name);
          if (CAIActor* actor = core->GetAIActor())
            if (CGameObject* unit = actor->GetUnit()) unit->faction_hash = faction->name;
        }
      }
    }
  }
}

// A faction with a squad interface hands over only its commanded fire teams, while the others hand
// over the groups of all their slots. The spectator faction is left out.
void CFactionManager::SetUpGroupCommands() {
  TraceCall("CFactionManager::SetUpGroupCommands");
  CGroupManager& groups = CGroupManager::Get();
  for (const CFaction* faction : factions_) {
    if (faction->name == kSpectatorFaction) continue;
    if (faction->squad_interface != 0) {
      for (int i = 0; i < kCommandedFireTeams; ++i) groups.AddUnitToGroup(faction->fire_teams[i]);
      continue;
    }
    for (uint32_t slot_name : faction->slot_names) {
      const CFactionSlot* slot = FindSlot(slot_name);
      if (slot == nullptr) continue;
      for (uint32_t id : slot->groups) groups.AddUnitToGroup(id);
    }
  }
  // Logged last, when slot groups and fire teams have their final values for the level start.
  LogFactions();
}

// Frees all factions and slots, so pointers obtained from the Find and Create methods are dead
// afterwards. The status timer starts again at a full interval, and default_name returns to 0,
// which CreateDefaults reads as no level default.
void CFactionManager::Reset() {
  TraceCall("CFactionManager::Reset");
  for (CFactionSlot* slot : slots_) DeleteRecord(slot);
  slots_.Clear();
  for (CFaction* faction : factions_) DeleteRecord(faction);
  factions_.Clear();
  status_timer_ = kStatusInterval;
  status_passes_ = 0;
  default_name = 0;
}
