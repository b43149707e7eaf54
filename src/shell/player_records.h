#pragma once
// The player roster's records and the current level's faction slots named
// by one-byte indices.
#include <cstdint>
#include <vector>

class CBitStream;
class CFactionSlot;
struct LevelRecord;
struct NetPlayerSlot;

inline constexpr uint32_t kInvalidHash = 0xFFFFFFFFu;
inline constexpr uint8_t kNoSlotIndex = 0xFF;

// The level's faction slots in the level record's order (its faction
// descriptions, then each one's slot entries), at most 33.
class CLevelSlotList {
 public:
  static constexpr int kMaxSlots = 33;
  static CLevelSlotList& Get();
  // Fills the list for the level of that id (nothing when it holds it).
  void Build(uint32_t level_id);
  // Fills the list from a level record.
  void BuildFrom(uint32_t level_id, const LevelRecord* level);
  uint32_t GetHash(uint8_t index) const { return index < count ? hashes[index] : kInvalidHash; }
  uint8_t IndexOf(uint32_t hash) const;
  void Clear() { count = 0; }

  int32_t level_id = -1;
  uint32_t hashes[kMaxSlots] = {};
  uint8_t count = 0;
};

class CPlayerRecord {
 public:
  static constexpr int kNameChars = 16;
  // The local record (player 0): the level's default faction and all its slots, named
  // after the current profile.
  CPlayerRecord();
  // A record of a session player slot: its player, faction slots and name;
  // a spectator's faction is the spectator faction.
  explicit CPlayerRecord(const NetPlayerSlot& slot);
  // A blank record (the form a snapshot is read into).
  struct Blank {};
  explicit CPlayerRecord(Blank) {}

  // The reinforcement counts of the slots summed; -1 as soon as one is
  // unlimited; 0 without slots.
  int32_t TotalCount() const;
  // The first eligible index naming an existing faction slot that no
  // active player commands; null when none.
  CFactionSlot* FindFreeEligibleSlot() const;
  bool Commands(const CFactionSlot* slot) const;
  // Rebuilds the units list from the groups of the record's slots (with the
  // faction's squad interface only the members of its four fire teams);
  // each unit taken gets the record's player id as its commanding player
  // and is handed to the HUD.
  void RebuildUnits(bool local_player);
  // The record's fields in the snapshot (355 bits); the read takes them
  // from a stream that holds them.
  static constexpr uint32_t kSnapshotBits = 4 * 8 + 32 + 32 * 8 + 3 + 32;
  void WriteFields(CBitStream& stream) const;
  void ReadFields(CBitStream& stream);

  uint8_t eligible[4] = {kNoSlotIndex, kNoSlotIndex, kNoSlotIndex, kNoSlotIndex};
  int32_t player_id = -1;
  uint8_t user_id[8] = {};
  uint32_t user_flags = 0;
  std::vector<CFactionSlot*> slots;
  std::vector<uint32_t> unit_ids;
  uint32_t faction = kInvalidHash;
  char16_t name[kNameChars] = {};
  uint8_t alive = 0;
  uint8_t spectator = 0;
  uint8_t active = 1;
  // Set while the player's unit carries a flag of the capture mode (the
  // match rules set it each frame; not saved). Score-zone objectives show
  // only to carriers.
  uint8_t flag_carrier = 0;
};
