#pragma once
// The per-turn checksum reports of a network game: for each creation turn,
// the local console's world checksum and the checksums its peers' blocks
// carried. A turn is acknowledged once the local console and the required
// number of players have reported it; the lockstep's turn window follows the
// acknowledged turn.
//
// The records live in a fixed table outside the engine heap, for turns above
// the acknowledged one only: a report of a turn at or below it is refused,
// and a confirmation takes every record it leaves behind. The receive window
// keeps honest play within a few turns of the acknowledged one, and a table
// that is full refuses further turns.
#include <cstdint>

class CNetSlotTable;

struct CNetChecksumRecord {
  static constexpr int kEntries = 8;

  uint8_t flags = 0;  // bit 0: the local value is present
  uint8_t reported[kEntries] = {};
  uint32_t local_value = 0;
  uint32_t values[kEntries] = {};
  uint32_t reporters[kEntries] = {};
  uint32_t turn = 0;

  bool HasLocal() const { return (flags & 1) != 0; }
  // The local value is present and, for each of the player count's used
  // slots of `slots`, the entries reported by that slot's player count up
  // to at least `required`.
  bool IsComplete(int required, const CNetSlotTable& slots) const;
  // At least `minimum` of the reported values equal the local value.
  bool CountAgreeing(int minimum) const;
};

class CNetChecksumList {
 public:
  static constexpr int kMaxRecords = 32;

  CNetChecksumList() { Clear(); }

  // Confirmed and acknowledged turn 0, no records.
  void Clear();
  // The local value of a turn; false when the turn is at or below the
  // acknowledged one, or a new record was needed and the table is full.
  bool PutLocal(uint32_t turn, uint32_t value);
  // A player's reported value of a turn: the entry that already holds this
  // player's report, else the first entry without a report, else entry 0.
  // False as PutLocal.
  bool PutRemote(uint32_t turn, uint32_t player_id, uint32_t value);
  // Walks the records from the oldest: a complete record of a turn at most
  // one above the confirmed turn is confirmed (confirmed and acknowledged
  // turn := its turn), its checksums compared with the local one (a
  // difference is logged with the turn and the players) and the record
  // removed, and the walk starts again. Returns true.
  bool Check(int required, const CNetSlotTable& slots);

  uint32_t ConfirmedTurn() const { return confirmed_turn_; }
  uint32_t AcknowledgedTurn() const { return acknowledged_turn_; }
  int Count() const { return count_; }
  const CNetChecksumRecord* Find(uint32_t turn) const;
  // Turns confirmed whose reports disagreed with the local checksum, and the
  // first of them.
  uint32_t disagreements = 0;
  uint32_t first_disagreeing_turn = 0;

 private:
  CNetChecksumRecord* FindOrAdd(uint32_t turn);
  void RemoveAt(int index);

  uint32_t confirmed_turn_ = 0;
  uint32_t acknowledged_turn_ = 0;
  CNetChecksumRecord records_[kMaxRecords];
  int count_ = 0;
};
