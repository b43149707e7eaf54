#pragma once
// The campaign roster: which soldiers of the player's side were lost (they
// stay out), which replacements were made (the replacement holds the place
// from the next level on) and eight mission flags kept as the manual
// triggers "MT_Saved01" to "MT_Saved08". It is saved in the profile as one
// file per campaign and carried to the other consoles of a network game as
// a 192-byte block. It lives outside the engine heap; only its trigger
// references belong to the level.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/text/crc_string.h"
#include "script/trigger.h"

class CBitStream;
class CCore;
class CFaction;

// The chapter's replacement lists: eight of ten core names. Lists 0 to 3
// serve Alpha's slots 4 to 1, lists 4 to 7 Bravo's.
inline constexpr int kReplacementLists = 8;
inline constexpr int kReplacementListLength = 10;
// The list that replaces the lost soldier; -1 outside Alpha and Bravo's
// slots 1 to 4.
int ReplacementListIndex(const CFaction& faction, const CCore& lost);

inline constexpr int kSavedFlagCount = 8;
inline constexpr uint32_t kFirstSavedFlag = CrcStringConst("MT_Saved01");
static_assert(kFirstSavedFlag == 0x10271254u);
// The name of saved flag i (0 to 7): "MT_Saved0" followed by i + 1.
uint32_t SavedFlagName(int index);

// The roster as a network game's start carries it (little-endian).
struct CSpawnRosterBlock {
  static constexpr size_t kBytes = 192;
  static constexpr int kPairs = 10;
  static constexpr int kLost = 26;
  static constexpr size_t kPairsAt = 0;
  static constexpr size_t kLostAt = 80;
  static constexpr size_t kMaskAt = 184;
  static constexpr size_t kLevelAt = 188;
  uint8_t bytes[kBytes] = {};

  void Clear();
  uint32_t Word(size_t at) const;
  void SetWord(size_t at, uint32_t value);
};

// One level's record of the roster file.
struct CRosterFileRecord {
  uint32_t level_id = 0;
  std::vector<std::pair<uint32_t, uint32_t>> pairs;
  std::vector<uint32_t> lost;
  uint8_t mask = 0;
};

// The roster file's bit stream: version, record count, then per record the
// level id, pair count, lost count, the pairs, the lost names and the mask
// (8 bits). Reading refuses another version and any count that cannot fit
// in the bits left, with `error` saying which; nothing is kept then.
inline constexpr uint32_t kRosterFileVersion = 4;
bool ReadRosterFile(CBitStream& stream, std::vector<CRosterFileRecord>* records, std::string* error);
void WriteRosterFile(CBitStream& stream, const std::vector<CRosterFileRecord>& records);
// The bits WriteRosterFile needs for the records.
uint64_t RosterFileBits(const std::vector<CRosterFileRecord>& records);

// The replacement takes the lost soldier's identity, place in his script
// group and fire-team record.
void SwapIntoPlace(CCore* lost_core, CCore* replacement);

class CSpawnRoster {
 public:
  virtual ~CSpawnRoster() = default;

  // Level id 0, pairs, lost and present cleared, the triggers released.
  void Reset();
  // A lost soldier (control kind 2) of the player's faction, listed once.
  void RecordLoss(const CCore* core);
  // The pair whose replacement is the lost soldier follows the chain to the
  // new replacement; without one a new pair is appended.
  void RecordReplacement(const CCore* lost_core, const CCore* replacement);
  // The first ten pairs and 26 lost names that still name cores; level id
  // and mask. Positions not written keep their content.
  void ExportBlock(CSpawnRosterBlock& block) const;
  void ImportBlock(const CSpawnRosterBlock& block);

  // The level start's profile read: level id = the current level; the
  // record of the previous level of the campaign gives pairs, lost and
  // mask; `present` tells whether the current level has a record. A file
  // that cannot be read leaves the roster empty; a bad file is refused with
  // its name logged. False when nothing was taken.
  bool LoadFromProfile();
  // The same from a file's records (`previous_level` 0 for none).
  void TakeFromRecords(const std::vector<CRosterFileRecord>& records, uint32_t previous_level);
  // The level end's write: the records of the old file (those of another
  // version are dropped) with the current level's replaced in place, or
  // appended. False, logged, when the file cannot be written.
  bool SaveToProfile();
  // The records to save, given the old file's (null when it could not be
  // read).
  std::vector<CRosterFileRecord> MergeInto(const std::vector<CRosterFileRecord>* old_records) const;
  // The mask from the eight manual triggers as they hold now.
  void ReadSavedFlags();
  // The lost names of the campaign's last level, from the roster file.
  bool ReadLastLevelLosses(std::vector<uint32_t>* out) const;

  void CreateSavedTriggers();
  void SetSavedTriggers() const;
  // Lost soldiers leave (and are marked lost); the replacements take their
  // places.
  void ApplyAtLevelStart();

  // Passes 2 and 3: level id, lost count, pair count, the lost names, the
  // pairs, mask (8 bits), present (1 bit), then the eight trigger
  // references. Counts are bounded by the bits left.
  void Serialize(CBitStream& stream, int pass);

  // The roster file's name in the profile's container, from the current
  // campaign's file name; empty when there is no campaign.
  static std::string FileName();

  uint32_t level_id = 0;
  std::vector<std::pair<uint32_t, uint32_t>> pairs;
  std::vector<uint32_t> lost;
  uint8_t mask = 0;
  bool present = false;
  CTrigger saved_triggers[kSavedFlagCount];
};
