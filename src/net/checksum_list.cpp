/*
 * Collects the local and remote world checksums of each turn and confirms turns once enough
 * players have reported. PutLocal and PutRemote fill one record per turn through FindOrAdd, in any
 * order of arrival; Check then confirms complete records in turn order, compares their values and
 * removes them. Confirming moves the acknowledged turn, and from then on FindOrAdd refuses reports
 * at or below it.
 */
#include "net/checksum_list.h"

#include "core/debug/log.h"
#include "net/slot_table.h"

// Only reports of players who hold a slot count, so a report left by a player without one does not
// complete the turn.
bool CNetChecksumRecord::IsComplete(int required, const CNetSlotTable& slots) const {
  if (!HasLocal()) return false;
  int count = 0;
  for (int k = 0; k < slots.PlayerCount(); ++k) {
    const NetPlayerSlot* slot = slots.GetNthUsed(k);
    if (slot == nullptr) break;
    for (int j = 0; j < kEntries; ++j)
      if (reported[j] != 0 && reporters[j] == slot->player_id) ++count;
  }
  return count >= required;
}

bool CNetChecksumRecord::CountAgreeing(int minimum) const {
  int agreeing = 0;
  for (int j = 0; j < kEntries; ++j)
    if (reported[j] != 0 && values[j] == local_value) ++agreeing;
  return agreeing >= minimum;
}

void CNetChecksumList::Clear() {
  confirmed_turn_ = 0;
  acknowledged_turn_ = 0;
  count_ = 0;
  disagreements = 0;
  first_disagreeing_turn = 0;
}

const CNetChecksumRecord* CNetChecksumList::Find(uint32_t turn) const {
  for (int i = 0; i < count_; ++i)
    if (records_[i].turn == turn) return &records_[i];
  return nullptr;
}

CNetChecksumRecord* CNetChecksumList::FindOrAdd(uint32_t turn) {
  // A turn at or below the acknowledged one is behind the window: every
  // console has reported it already, so a late report could never complete
  // a record of it and would only hold a place.
  if (turn <= acknowledged_turn_) return nullptr;
  // The search comes before the limit, so a full table still takes reports for turns it already
  // lists.
  for (int i = 0; i < count_; ++i)
    if (records_[i].turn == turn) return &records_[i];
  if (count_ >= kMaxRecords) return nullptr;
  CNetChecksumRecord& record = records_[count_++];
  // RemoveAt leaves old contents behind the count, so a reused place has to be cleared.
  record = CNetChecksumRecord{};
  record.turn = turn;
  return &record;
}

void CNetChecksumList::RemoveAt(int index) {
  for (int i = index; i + 1 < count_; ++i) records_[i] = records_[i + 1];
  --count_;
}

bool CNetChecksumList::PutLocal(uint32_t turn, uint32_t value) {
  CNetChecksumRecord* record = FindOrAdd(turn);
  // A late report is refused quietly; only a full table is worth a warning.
  if (record == nullptr && turn <= acknowledged_turn_) return false;
  if (record == nullptr) {
    LOG_WARN("net", "turn %u: the checksum list is full; the local report is not kept", turn);
    return false;
  }
  record->flags |= 1;
  record->local_value = value;
  return true;
}

bool CNetChecksumList::PutRemote(uint32_t turn, uint32_t player_id, uint32_t value) {
  CNetChecksumRecord* record = FindOrAdd(turn);
  if (record == nullptr) return false;
  int entry = -1;
  for (int j = 0; j < CNetChecksumRecord::kEntries && entry < 0; ++j)
    if (record->reported[j] != 0 && record->reporters[j] == player_id) entry = j;
  for (int j = 0; j < CNetChecksumRecord::kEntries && entry < 0; ++j)
    if (record->reported[j] == 0) entry = j;
  if (entry < 0) entry = 0;
  record->reported[entry] = 1;
  record->reporters[entry] = player_id;
  record->values[entry] = value;
  return true;
}

bool CNetChecksumList::Check(int required, const CNetSlotTable& slots) {
  for (int i = 0; i < count_;) {
    CNetChecksumRecord& record = records_[i];
    // With turn 4 confirmed, a complete record of turn 5 passes, while one of turn 6 waits for
    // turn 5.
    if (record.turn <= confirmed_turn_ + 1 && record.IsComplete(required, slots)) {
      confirmed_turn_ = record.turn;
      acknowledged_turn_ = record.turn;
      LOG_DEBUG("net", "turn %u confirmed: world checksum %08X", record.turn, record.local_value);
      // A disagreement is counted once per turn, however many players differ, and does not hold
      // back the confirmation.
      if (!record.CountAgreeing(required)) {
        if (disagreements++ == 0) first_disagreeing_turn = record.turn;
        for (int j = 0; j < CNetChecksumRecord::kEntries; ++j) {
          if (record.reported[j] != 0 && record.values[j] != record.local_value)
            LOG_WARN("net", "turn %u: world checksums differ: local %08X, player %u reports %08X",
                     record.turn, record.local_value, record.reporters[j], record.values[j]);
        }
      }
      // `record` refers to a place in the table, which the removal fills with the next record;
      // from here on only confirmed_turn_ names the turn.
      RemoveAt(i);
      // Records left at or below the confirmed turn can no longer be
      // confirmed in order; they go with it.
      for (int j = count_ - 1; j >= 0; --j)
        if (records_[j].turn <= confirmed_turn_) RemoveAt(j);
      // Records stand in order of arrival, so the next turn may lie before this one: with 6 stored
      // ahead of 5, the restart finds 6 after 5 is confirmed.
      i = 0;
      continue;
    }
    ++i;
  }
  return true;
}
