#pragma once
// The lobby's table of player rows: for each player of the session the
// chosen faction, the faction slots preferred and held (indices into the
// level slot list, 0xFF for none) and the ready and spectator flags. In a
// single-player game it holds one ready row for the level's default
// faction.
#include <cstdint>
#include <vector>

struct LevelRecord;
struct PriorityEntry;
class CLevelSlotList;
struct NetPlayerSlot;
class CNetSlotTable;

class CLobbySlot {
 public:
  static constexpr int kIndices = 4;
  int32_t CountAssigned() const;
  // The n-th assigned index that is not 0xFF; 0xFF when there is none.
  uint8_t GetAssigned(int n) const;
  // Into the first free assigned position; nothing for 0xFF or when full.
  void AddAssigned(uint8_t index);
  // The row's name; outside a network game the current profile's name (at
  // most 15 characters) is first copied into the row.
  const char16_t* GetName();

  int32_t player_id = -1;
  uint8_t user_id[8] = {};
  uint32_t user_flags = 0;
  uint32_t faction = 0xFFFFFFFFu;
  int32_t assigned_count = 0;
  uint8_t ready = 0;
  uint8_t session_flag = 0;
  char16_t name[16] = {};
  uint8_t preferred[kIndices] = {0xFF, 0xFF, 0xFF, 0xFF};
  uint8_t assigned[kIndices] = {0xFF, 0xFF, 0xFF, 0xFF};
  uint8_t spectator = 0;
  int32_t rank = 0;
};

// The level's faction descriptions as the lobby reads them.
struct LobbyLevelSlots {
  struct Faction {
    uint32_t hash = 0;
    std::vector<uint32_t> slots;
    std::vector<uint8_t> optional;
  };
  std::vector<Faction> factions;
  // From a level record (empty for null).
  static LobbyLevelSlots From(const LevelRecord* level);
  // Whether the slot of that hash is required (a hash the level does not
  // hold counts as required).
  bool IsRequired(uint32_t slot_hash) const;
  int32_t CountRequired() const;
};

class CLobbySlots {
 public:
  static constexpr int kSlots = 8;
  // Releases any previous table and creates a new empty one.
  static CLobbySlots* Create();
  static CLobbySlots* Get();
  // Rebuilds the rows from the network session; nothing while `refresh` is 0.
  // The level follows the UI manager's selected level, the rows the
  // session's used player slots; the host hands out the required slots
  // again after its own faction choice changed; the UI manager then updates
  // once with the result "changed".
  void RefreshFromSession();
  // Appends a row for a session player slot (at most 8 rows); its faction
  // comes from the level's faction holding its first assigned or preferred
  // slot (see the .cpp).
  void AddFromSessionSlot(const NetPlayerSlot& slot, const LevelRecord* level);
  // The rows again from the session's first player-count used slots.
  void RebuildFromSession(const CNetSlotTable& session, const LevelRecord* level);
  // On the game-lobby screens: a "left" message for each row no used
  // session slot has, a "joined" message for each used slot no row has.
  // Gives the number of messages.
  int32_t AnnounceJoinsAndLeaves(const CNetSlotTable& session, uint32_t screen);
  // The host's assignment under automatic slot selection: required slots
  // taken from every row, handed out again by preference, and each row's
  // held slots written into its session slot.
  void AssignRequiredSlots(CNetSlotTable& session, const LobbyLevelSlots& level);
  // The chosen faction; in a network game also the local row's, whose
  // spectator flag follows whether it is the spectator faction.
  void SelectFaction(uint32_t faction_hash);

  // The local player's choices. Each writes this console's own session slot
  // (the session carries it to the others) and then runs the UI manager's
  // update once with result 1, unless said otherwise; without a local session
  // slot they change nothing. The forms without a session act on the
  // network session and the game-setup record's level.
  //
  // A spectating local row stops spectating; otherwise, while a spectator
  // place is free, the row spectates with every slot index cleared. The
  // session slot takes the spectator bit and the row's indices.
  void ToggleSpectator();
  void ToggleSpectator(CNetSlotTable& session, const LobbyLevelSlots& level);
  // The local row's preferred slots from the profile's priority record of the
  // level and the row's faction (cleared under manual selection); its held
  // slots and spectator flag cleared; the session slot takes the preferences.
  void ApplyPriorities();
  void ApplyPriorities(CNetSlotTable& session, const CLevelSlotList& list, const PriorityEntry& priorities);
  // Under manual selection, or for an optional slot: the index into the first
  // free held position of the local session slot.
  void SelectSlot(uint8_t index);
  void SelectSlot(CNetSlotTable& session, const LobbyLevelSlots& level, uint8_t index);
  // Under automatic assignment a required slot is given up together with its
  // preference (no update; the host would hand it back otherwise); else, or
  // with `force`, the held index is cleared and the held indices close up.
  void DeselectSlot(uint8_t index, bool force);
  void DeselectSlot(CNetSlotTable& session, const LobbyLevelSlots& level, uint8_t index, bool force);
  void ToggleSlot(uint8_t index);
  void ToggleSlot(CNetSlotTable& session, const LobbyLevelSlots& level, uint8_t index);
  // Every held index of the local row given up with `force`.
  void DeselectAllSlots();
  void DeselectAllSlots(CNetSlotTable& session, const LobbyLevelSlots& level);
  bool LocalSessionHoldsSlot(uint8_t index) const;
  static bool LocalSessionHoldsSlot(const CNetSlotTable& session, uint8_t index);
  // The host's step at the match start: every other row that is not a
  // spectator and holds no slot is kicked through the session. The local row
  // is never kicked. Gives the number kicked.
  int32_t KickPlayersWithoutSlots();
  // Whether the local row may start the match: a row of a faction must hold
  // a slot (a host without one under manual selection cannot start).
  bool LocalHoldsASlotOrSpectates() const;
  // Logs the rows (name, faction, slots, rank, ready, spectator).
  void LogRows(const char* why) const;

  // The single-player table for the level: one ready row of the level's
  // default faction holding its first (at most 4) slots.
  void ResetForLevel(uint32_t level_id);
  void ResetForLevel(uint32_t level_id, const LevelRecord* level);
  uint32_t GetCount() const { return count; }
  // The row at the index; the first row for an index at or past the count.
  CLobbySlot& GetSlot(uint32_t index);
  // The local player's row (the first outside a network game).
  CLobbySlot& GetLocalSlot();
  const CLobbySlot& GetLocalSlot() const;
  bool LocalHoldsSlotIndex(uint8_t index) const;
  bool IsSlotIndexTaken(uint8_t index) const;
  // The first row holding the slot index; the localised "available" text
  // when none does.
  const char16_t* GetSlotHolderName(uint8_t index) const;
  // The name of the row at the index (the first row past the count).
  const char16_t* GetSlotName(uint32_t index);
  // The name of the n-th spectator row (from 0); the localised "available"
  // text when there are not that many.
  const char16_t* GetSpectatorName(int32_t n) const;
  // The colour of the row's faction in the level (top byte 0xFF); white for
  // a spectator row, a row without a faction or a faction the level does not
  // describe.
  uint32_t GetSlotColour(uint32_t index, const LevelRecord* level);
  uint32_t GetSlotColour(uint32_t index);
  bool AreRequiredSlotsFilled(const LobbyLevelSlots& level) const;
  bool AreAllReady() const;
  int32_t CountFactionPlayers() const;
  int32_t FreeSpectatorCapacity(const LobbyLevelSlots& level) const;
  // Round by round, rows with the fewest held slots take their most
  // preferred free slot, up to 4 each; ends when a round gives nothing.
  void DistributeFreeSlots();
  // The local player's faction; 0 while the table names none.
  uint32_t LocalFaction() const;

  CLobbySlot rows[kSlots];
  int32_t kick_player_id = -1;
  uint8_t kick_user_id[8] = {};
  uint32_t kick_user_flags = 0;
  uint32_t count = 0;
  int32_t level_id = -1;
  uint32_t chosen_faction = 0xFFFFFFFFu;
  uint8_t optional_slots = 0;
  uint8_t refresh = 0;
  uint8_t manual_slot_selection = 1;
  uint8_t faction_changed = 0;
  // Set when the host ended the match; cleared when the score screen reads it.
  uint8_t host_ended = 0;

 private:
  CLobbySlots() = default;
  // Whether the rows differ from an earlier copy in what the log shows.
  bool RowsDiffer(const CLobbySlot (&earlier)[kSlots], uint32_t earlier_count) const;
  // The first preferred index that no row holds; 0xFF when none.
  uint8_t FirstFreePreferredIndex(const CLobbySlot& row) const;
};

// The lobby's level: the game-setup record's level in its campaign.
const LevelRecord* LobbyLevelRecord();
