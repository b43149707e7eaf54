#pragma once
// The match-creation record of a multiplayer game, `MatchOptions`: the part
// the profile stores (128 bytes: game name, match flags, search choices,
// the chosen and last levels, the co-op difficulty), the campaign-option
// list of a versus campaign, the lobby's priority record with the faction
// being edited, a lobby byte and the id of the "any level" row. One record
// lives in static storage for the whole run and survives every change of
// state.
//
// The campaign-option list travels as the session's spawn data and into
// recordings: an i32 count and that many 8-byte entries, written and read
// field by field; the reader refuses a count outside 0 to 24 or data
// shorter than the count needs.
#include <cstddef>
#include <cstdint>

#include "foundation/profile/profile_record.h"
#include "foundation/profile/score_records.h"

// One chosen option value: the value's name hash (also the name of a manual
// trigger of the campaign's mission script) and its value byte (0 off, any
// other value on; a choice's entry holds 1).
struct CampaignOptionEntry {
  static constexpr size_t kBytes = 8;
  uint32_t value_hash = 0;
  uint8_t value = 0;

  // Offset 0 the hash (little-endian), 4 the byte, 5 to 7 written as 0.
  void Encode(uint8_t* out) const;
  void Decode(const uint8_t* in);
  bool operator==(const CampaignOptionEntry&) const = default;
};

struct CampaignOptionList {
  static constexpr int32_t kMaxEntries = 24;
  // The count and 24 entries: the most the spawn data carry.
  static constexpr size_t kMaxBytes = 4 + kMaxEntries * CampaignOptionEntry::kBytes;

  int32_t count = 0;
  CampaignOptionEntry entries[kMaxEntries] = {};

  bool Contains(uint32_t value_hash) const;
  // The entry holding the hash; null when none does (a lobby check box binds
  // only an entry that exists: its caller adds the entry first).
  CampaignOptionEntry* Find(uint32_t value_hash);
  const CampaignOptionEntry* Find(uint32_t value_hash) const;
  // Appends the entry and gives its index; with 24 entries held the list
  // stays as it is and the count is given.
  int32_t Add(const CampaignOptionEntry& entry);
  // Every entry holding `value_hash` becomes `entry`.
  void ReplaceAll(uint32_t value_hash, const CampaignOptionEntry& entry);
  // Removes the first entry holding the hash, moving the later ones down.
  void Remove(uint32_t value_hash);
  void Clear() { count = 0; }

  // Writes the count and the entries; gives the bytes written (4 + 8 x count),
  // 0 when `capacity` is too small.
  size_t Encode(uint8_t* out, size_t capacity) const;
  // Takes a list from `length` bytes: null when taken, else the reason it was
  // refused, with the list left as it was.
  const char* Decode(const uint8_t* in, size_t length);
};

// The lobby's slot priorities of one faction: faction hash, count (0 to 4)
// and the faction's slot hashes in the order of preference; 24 bytes.
struct SlotPriorityRecord {
  static constexpr size_t kBytes = 24;
  static constexpr uint32_t kMaxSlots = 4;
  uint32_t faction = 0xFFFFFFFFu;
  uint32_t count = 0;
  uint32_t slots[kMaxSlots] = {};

  // From a profile's entry; a count above 4 is brought down to 4.
  static SlotPriorityRecord From(const PriorityEntry& entry);
  PriorityEntry ToEntry() const;
  void Encode(uint8_t* out) const;
  // The count is clamped to 4.
  void Decode(const uint8_t* in);
};

class MatchOptions {
 public:
  static constexpr size_t kProfileBytes = MatchSettings::kSize;
  static constexpr uint32_t kGameNameCharacters = 31;

  MatchOptions() { SetDefaults(); }
  // The profile part to its defaults ("KVL", recycle on, the default match
  // campaign and level, the main campaign and "levels.PR" as the last
  // played); the list, the priorities and the lobby fields emptied.
  void SetDefaults();

  // Bytes 0 to 127 as the profile stores them.
  void WriteProfileBytes(uint8_t* out) const { settings.Write(out); }
  void ReadProfileBytes(const uint8_t* in) { settings.Read(in); }
  // Takes the match-creation part of a profile's copy; the list stays.
  void TakeProfileCopy(const MatchSettings& stored) { settings = stored; }

  const char16_t* GameName() const { return settings.gameName; }
  // At most 31 characters, terminated.
  void SetGameName(const char16_t* name);
  bool SpectatorsAllowed() const { return settings.spectatorsAllowed != 0; }
  void SetSpectatorsAllowed(bool on) { settings.spectatorsAllowed = on ? 1 : 0; }
  bool ManualSlotSelection() const { return settings.manualSlotSelection != 0; }
  void SetManualSlotSelection(bool on) { settings.manualSlotSelection = on ? 1 : 0; }
  bool RecycleGame() const { return settings.recycleGame != 0; }
  void SetRecycleGame(bool on) { settings.recycleGame = on ? 1 : 0; }
  bool PrivateFlag() const { return settings.privateMatch != 0; }
  void SetPrivateFlag(bool on) { settings.privateMatch = on ? 1 : 0; }
  uint32_t SearchChoice(int index) const { return index >= 0 && index < 7 ? settings.customMatchOptions[index] : 0; }
  void SetSearchChoice(int index, uint32_t value) {
    if (index >= 0 && index < 7) settings.customMatchOptions[index] = value;
  }
  uint32_t MatchCampaign() const { return settings.lastMatchCampaign; }
  uint32_t MatchLevel() const { return settings.lastMatchLevel; }
  void SetMatchLevel(uint32_t campaign, uint32_t level) {
    settings.lastMatchCampaign = campaign;
    settings.lastMatchLevel = level;
  }
  uint32_t SearchCampaign() const { return settings.customMatchCampaign; }
  void SetSearchCampaign(uint32_t campaign) { settings.customMatchCampaign = campaign; }
  uint32_t SearchLevel() const { return settings.customMatchLevel; }
  void SetSearchLevel(uint32_t level) { settings.customMatchLevel = level; }
  uint32_t LastPlayedCampaign() const { return settings.lastCampaign; }
  uint32_t LastPlayedLevel() const { return settings.lastLevel; }
  // 0, 1 or 2; other values read from a profile count as 0.
  uint32_t CoopDifficulty() const { return settings.matchExtra <= 2 ? settings.matchExtra : 0; }
  void SetCoopDifficulty(uint32_t difficulty) { settings.matchExtra = difficulty <= 2 ? difficulty : 0; }

  // The profile's 128 bytes.
  MatchSettings settings;
  // In memory only.
  CampaignOptionList options;
  SlotPriorityRecord priorities;
  // The faction whose priorities the lobby edits (the priority list's colour).
  uint32_t edited_faction = 0xFFFFFFFFu;
  uint8_t lobby_byte = 0;
  uint32_t any_level_id = 0;
};

// The program's record.
MatchOptions& ShellMatchOptions();
// The signed-in profile's stored copy of the match settings; null without
// a signed-in profile.
MatchSettings* StoredMatchSettings();
