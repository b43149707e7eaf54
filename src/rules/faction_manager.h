#pragma once
// Factions, their slots and the script groups of the slots. A faction is a
// party of the match (the player's side, the enemy, the spectators) with the
// names of its slots; a slot is one commandable position of the faction with
// the script groups whose units it commands. A faction with the squad
// interface on is commanded through its fire teams Alpha to Delta, which are
// script groups named in its record.
//
// The manager is filled by the level's "FACT" and "SLOT" records and by the
// mission script's slot behaviour, completed at level initialisation by the
// defaults and the binding of units to factions, refreshed once a second by
// the status pass (faction_status.cpp), saved in the whole-world snapshot
// and emptied by the level's teardown. Names are CrcString hashes; 0 is none.
#include <cstdint>
#include <string>

#include "core/containers/list.h"
#include "core/text/crc_string.h"

class CAIActor;
class CBitStream;
class CCore;
class CGameObject;

inline constexpr uint32_t kFactionRecordHeader = 60;  // a "FACT" payload before its slot names
inline constexpr uint32_t kSlotRecordHeader = 32;     // a "SLOT" payload before its group ids
inline constexpr uint32_t kDefaultFactionColour = 0x00FFFFFFu;
inline constexpr int kFireTeams = 5;  // Alpha, Bravo, Charlie, Delta and a fifth that is only stored
inline constexpr int kCommandedFireTeams = 4;

// Reserves modes: which budget a spawn for one of the faction's slots spends.
enum ReservesMode : int32_t {
  kReservesFirst = 0,   // a reserve while there are any, else a ticket
  kTicketsFirst = 1,    // a ticket while the slot has any, else a reserve
  kTicketsOnly = 2,     // tickets only
};
// The words of the mission script's "ReservesSpawning" keyword, by mode
// (compared by hash, so in any case).
inline constexpr uint32_t kReservesSpawningWords[3] = {CrcStringConst("first"), CrcStringConst("last"),
                                                       CrcStringConst("never")};
static_assert(kReservesSpawningWords[0] == 0xB2390BDDu && kReservesSpawningWords[1] == 0x3A17C819u &&
              kReservesSpawningWords[2] == 0x9EAC03CFu);
// The mode a "ReservesSpawning" word names; -1 for any other word (which
// leaves the mode as it was).
int32_t ReservesModeOfWord(uint32_t word_hash);

// A faction "FACT" record read field by field (little-endian).
struct FactionLevelRecord {
  uint32_t name = 0;
  uint32_t display_key = 0;
  uint32_t colour = 0;
  uint32_t fire_teams[kFireTeams] = {};
  uint32_t eliminated_trigger = 0;
  uint32_t victory_trigger = 0;
  uint8_t squad_interface = 0;
  CList<uint32_t> slot_names;
};
// A slot "SLOT" record read field by field.
struct SlotLevelRecord {
  uint32_t name = 0;
  uint32_t cannot_spawn_trigger = 0;
  uint32_t out_of_tickets_trigger = 0;
  int32_t tickets = 0;
  uint8_t required = 0;  // the record's "optional" byte is 0
  CList<uint32_t> groups;
};
// False, with the reason in `why`, for a payload shorter than its header or
// than the names its count announces (60 + 4n, 32 + 4n bytes).
bool ReadFactionRecord(const uint8_t* payload, uint32_t length, FactionLevelRecord* record, std::string* why);
bool ReadSlotRecord(const uint8_t* payload, uint32_t length, SlotLevelRecord* record, std::string* why);

class CFaction {
 public:
  int32_t GetReserves() const { return reserves; }
  // Any negative count is stored as -1 (unlimited).
  void SetReserves(int32_t n) { reserves = n < 0 ? -1 : n; }
  // Unlimited reserves stay unlimited; no count goes below 0.
  void AddReserves(int32_t delta);
  // The mode spends reserves at all and they are not 0 (unlimited counts).
  bool HasSpawnReserves() const { return reserves_mode != kTicketsOnly && reserves != 0; }
  uint32_t Alpha() const { return fire_teams[0]; }
  uint32_t Bravo() const { return fire_teams[1]; }

  uint32_t display_key = 0;
  uint32_t name = 0;
  CList<uint32_t> slot_names;
  uint8_t squad_interface = 0;
  // 0: the move menu preselects the tight move; 1: the hot move.
  uint8_t hot_move_default = 0;
  uint32_t fire_teams[kFireTeams] = {};
  uint32_t eliminated_trigger = 0;
  uint32_t victory_trigger = 0;
  uint32_t colour = kDefaultFactionColour;
  int32_t reserves_mode = kTicketsOnly;
  uint8_t reserves_on_kill = 0;
  int32_t reserves = 0;
};

class CFactionSlot {
 public:
  int32_t GetTickets() const { return tickets; }
  // Any negative count is stored as -1 (unlimited).
  void SetTickets(int32_t n) { tickets = n < 0 ? -1 : n; }
  // Unlimited tickets stay unlimited; no count goes below 0.
  void AddTickets(int32_t delta);
  // The slot may spawn on its own tickets: unlimited or above 0.
  bool HasTickets() const { return tickets != 0; }

  uint32_t name = CrcStringConst("Invalid");
  // Script-group ids (spawn-group names while `resolve_spawn_groups` is set
  // and the level initialisation has not run).
  CList<uint32_t> groups;
  uint32_t cannot_spawn_trigger = 0;
  uint32_t out_of_tickets_trigger = 0;
  uint8_t required = 0;
  uint8_t resolve_spawn_groups = 0;
  uint8_t cannot_spawn = 0;
  uint8_t no_unit_alive = 0;
  int32_t tickets = 0;
};

class CFactionManager {
 public:
  static constexpr float kStatusInterval = 1.0f;

  static CFactionManager& Get();
  ~CFactionManager();

  // --- Look-ups: the first match in creation order, or null. ---
  CFaction* FindFaction(uint32_t name_hash) const;
  CFactionSlot* FindSlot(uint32_t name_hash) const;
  // The first faction whose slot names hold the slot's name.
  CFaction* FindFactionOfSlot(const CFactionSlot* slot) const;
  // The first slot with the core in the members of one of its groups.
  CFactionSlot* FindSlotOfUnit(const CCore* unit) const;
  // The faction of the faction hash of the actor's unit (a null actor looks
  // up the hash 0).
  CFaction* FindFactionOfObject(const CAIActor* actor) const;
  // The faction of a character: its entity core, the core's AI actor as a
  // soldier, that soldier's unit and its faction hash; null as soon as one
  // link is missing.
  CFaction* FindFactionOfCharacter(const CGameObject* character) const;
  // The faction named by the default faction name, else "FirstFaction".
  CFaction* GetDefaultFaction() const;

  // --- Creation: a name that exists already changes nothing. ---
  // Records come from the engine heap. A faction made here has the tight
  // move as its default, one made from a record the hot move.
  CFaction* CreateFaction(uint32_t name, const CList<uint32_t>& slot_names, uint32_t colour,
                          const uint32_t (&fire_teams)[kFireTeams], uint32_t eliminated_trigger,
                          uint32_t victory_trigger, uint32_t display_key, bool squad_interface);
  CFaction* CreateFactionFromRecord(const FactionLevelRecord& record);
  // Reads a "FACT" payload; a record whose names run past its payload is
  // refused with an error naming it, and nothing is created.
  CFaction* CreateFactionFromRecord(const uint8_t* payload, uint32_t length);
  CFactionSlot* CreateSlot(uint32_t name, const CList<uint32_t>& groups, bool required, bool resolve_spawn_groups,
                           uint32_t cannot_spawn_trigger, uint32_t out_of_tickets_trigger, int32_t tickets);
  CFactionSlot* CreateSlotFromRecord(const SlotLevelRecord& record);
  CFactionSlot* CreateSlotFromRecord(const uint8_t* payload, uint32_t length);

  // --- Level set-up, in the level initialisation's order. ---
  // "Default" and "SpectatorFaction"; then, when the local player's lobby
  // faction is "FirstFaction" and no such faction exists, the fire teams
  // "Alpha" and "Bravo" (four side-0 soldiers each, by their fire-team
  // index) and the group "FirstGroup" of every other soldier, the slot
  // "FirstSlot" and the faction "FirstFaction", which becomes the default.
  // The names are the level load's; null takes these defaults.
  void CreateDefaults(const char* faction = nullptr, const char* group = nullptr, const char* first_team = nullptr,
                      const char* second_team = nullptr);
  // The level's unit set-up: each soldier core that a faction's fire-team
  // group lists (its Alpha to Delta, squad interface on) takes that fire
  // team's index, 0 to 3; the first faction and fire team listing it win.
  // Cores no fire team lists keep theirs (0, Alpha). Runs after the groups'
  // members are resolved and before CreateDefaults, which sorts by it.
  void AssignFireTeamIndices();
  // Resolves the spawn-group names of the script-made slots, then writes
  // each faction's name into the cores of its slots' groups.
  void AssignCoreFactions();
  void ResolveSpawnGroupSlots();
  // Hands each faction's fire teams (or, without the squad interface, its
  // slots' groups) to the group manager's command.
  void SetUpGroupCommands();
  void StartTickets() { SetUpGroupCommands(); }

  // --- Per frame: the status pass, about once a second. ---
  void UpdateSlotSpawning(float frame_seconds);
  // Runs the pass now (steps 2 to 5), whatever the timer.
  void RunStatusPass();
  // Whether a spawn group serving the slot may spawn as far as tickets go.
  bool SlotMaySpawn(const CFactionSlot* slot) const;
  // Spends what one spawn for the slot costs (by its faction's reserves mode).
  void ChargeSpawn(CFactionSlot* slot);
  // A kill of `victim_faction`'s unit by `attacker_faction`'s: one reserve
  // for the attacker when its reserves-on-kill flag is set.
  void RewardKill(uint32_t attacker_faction, uint32_t victim_faction);

  // Whole-world snapshot share: pass 4 writes, pass 5 reads; false for a
  // read that does not fit the factions and slots of the loaded level.
  bool Serialize(CBitStream& stream, int pass);

  // Level teardown: every slot and faction record destroyed, the status
  // timer back to 1.0, and (so that no level inherits it) the default name.
  void Reset();
  void DeleteAll() { Reset(); }

  const CList<CFaction*>& Factions() const { return factions_; }
  const CList<CFactionSlot*>& Slots() const { return slots_; }
  int32_t FactionCount() const { return factions_.Count(); }
  int32_t SlotCount() const { return slots_.Count(); }
  float StatusTimer() const { return status_timer_; }
  uint32_t StatusPasses() const { return status_passes_; }

  // The default faction name: written by the level's "WRLD" record, the
  // level-globals record and CreateDefaults, in load order.
  uint32_t default_name = 0;

 private:
  CFactionManager() = default;
  CFactionManager(const CFactionManager&) = delete;
  CFactionManager& operator=(const CFactionManager&) = delete;

  CList<CFactionSlot*> slots_;
  CList<CFaction*> factions_;
  float status_timer_ = kStatusInterval;
  uint32_t status_passes_ = 0;
};

// The local player's faction: the faction of the local player's faction
// hash, else "FirstFaction", else null; and its name hash (0 for none).
CFaction* GetLocalPlayerFaction();
uint32_t GetLocalPlayerFactionHash();
