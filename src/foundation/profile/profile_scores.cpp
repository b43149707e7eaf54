// The score and priority files of the current profile.
#include <cmath>
#include <string>
#include <vector>

#include "core/debug/log.h"
#include "core/serial/bit_buffer.h"
#include "foundation/profile/profile_host.h"
#include "foundation/profile/profile_manager.h"
#include "foundation/profile/save_storage.h"
#include "foundation/profile/signed_stream.h"

namespace {

int32_t CutToInteger(float value) {
  // Casting a float outside the int32_t range is undefined, so the range is tested first. Every
  // comparison with NaN is false, which is why the test is written negated: NaN then ends up at 0
  // as well. The cast drops the fraction, so 3.9 gives 3 and -3.9 gives -3.
  if (!(value > -2147483648.0f && value < 2147483648.0f)) return 0;  // NaN or out of range
  return static_cast<int32_t>(value);
}

// The stored score records of a profile; false when "Score" is missing, does
// not verify or is malformed. A file that is there but cannot be used is
// named with the reason.
bool ReadStoredScores(const ProfileRecord& record, std::vector<ScoreRecord>* records) {
  CBitBuffer buffer(kScoreFileCapacity);
  uint32_t payload = 0;
  std::string why;
  if (ReadScoreStream(record, &buffer, &payload, &why) &&
      ReadScoreRecords(buffer, payload, records, &why)) {
    return true;
  }
  // A profile never saved has no container and no file yet: nothing to say.
  const bool never_saved = why == "missing" || why.rfind("its container cannot be opened", 0) == 0;
  // The test above matches the wording of the reason, so rewording it where it is produced would
  // make this log an error for a profile that was simply never saved.
  if (!never_saved && IsSaveStorageOn()) {
    LOG_ERROR(logcat::kApp, "the score file '%s' of the profile '%s' is not used: it %s", kScoreFileName,
              NarrowSaveName(record.NameText()).c_str(), why.c_str());
  }
  return false;
}

}  // namespace

bool ReadScoreStream(const ProfileRecord& record, CBitBuffer* stream, uint32_t* payloadBytes, std::string* error) {
  return ReadSignedStream(record, kScoreFileName, stream, payloadBytes, error);
}

bool ReadPriorityStream(const ProfileRecord& record, CBitBuffer* stream, uint32_t* payloadBytes) {
  return ReadSignedStream(record, kPriorityFileName, stream, payloadBytes);
}

bool CProfileManager::WriteSignedFileFlags(const ProfileRecord& record, const char* fileName,
                                           CBitBuffer* stream) {
  save_done_ = 0;
  save_ok_ = 0;
  // The default profile is skipped while save_default_ is 0: the result is true, but save_done_
  // stays 0. That pair is how SaveScoreFile tells a skipped write from a real one.
  if (save_default_ == 0 && record.GetName().Equals(kDefaultProfileName)) return true;
  const bool ok = WriteSignedStream(this, fileName, record, stream);
  save_ok_ = ok ? 1 : 0;
  save_done_ = 1;
  return ok;
}

bool WriteScoreStream(CProfileManager& manager, const ProfileRecord& record, CBitBuffer* stream) {
  return manager.WriteSignedFileFlags(record, kScoreFileName, stream);
}

bool WritePriorityStream(CProfileManager& manager, const ProfileRecord& record, CBitBuffer* stream) {
  return manager.WriteSignedFileFlags(record, kPriorityFileName, stream);
}

// Rewrites the score file as a whole: the stored records are read back, the one of the current
// level is replaced by level_score_ or added at the end, and the full list is written. A history
// that cannot be read counts as empty, and clearing the list keeps leftovers of a failed read out
// of the new file.
bool SaveScoreFile(CProfileManager& manager) {
  std::vector<ScoreRecord> records;
  if (!ReadStoredScores(manager.current_, &records)) records.clear();
  bool found = false;
  for (ScoreRecord& r : records) {
    if (r.levelId == manager.level_score_.levelId) {
      r = manager.level_score_;
      found = true;
    }
  }
  if (!found) {
    // A full history gives up its first level for the new one.
    if (records.size() >= kMaxScoreRecords) records.erase(records.begin());
    records.push_back(manager.level_score_);
  }
  const auto count = static_cast<uint32_t>(records.size());
  // Besides the records there are 4 bytes and the 20 a content signature takes: three records need
  // 3 * ScoreRecord::kSize + 24 bytes.
  CBitBuffer buffer(4 + static_cast<size_t>(count) * ScoreRecord::kSize + 20);
  if (!WriteScoreRecords(buffer, records.data(), count)) {
    // WriteSignedFileFlags, which otherwise reports the outcome, is not reached on this path, so
    // the flags are set here; they would else still show an earlier save.
    manager.save_done_ = 1;
    manager.save_ok_ = 0;
    return false;
  }
  const bool ok = WriteScoreStream(manager, manager.current_, &buffer);
  if (ok && manager.save_done_ != 0) {
    LOG_INFO(logcat::kApp, "profile '%s': score file written with %u level record(s), level %08X: %u finish(es)",
             NarrowSaveName(manager.current_.NameText()).c_str(), count, manager.level_score_.levelId,
             manager.level_score_.finishes);
  }
  return ok;
}

// Writes the priority records held in memory as the whole file; unlike SaveScoreFile it merges
// nothing from the stored one.
bool SavePriorityFile(CProfileManager& manager) {
  CBitBuffer buffer(kPriorityFileCapacity);
  if (!WritePriorityRecords(buffer, manager.priorities_, manager.priority_count_)) {
    manager.save_done_ = 1;
    manager.save_ok_ = 0;
    return false;
  }
  return WritePriorityStream(manager, manager.current_, &buffer);
}

// Folds the local player's result into level_score_ in memory only; SaveScoreFile has to follow
// for it to last. No level id is compared here, so level_score_ must already be the record of the
// level just played. On false nothing has changed.
bool CProfileManager::RecordLevelScore() {
  IProfileHost& host = ProfileHost();
  if (host.LevelScoreSuppressed()) return false;
  LevelResult result;
  if (!host.LocalPlayerResult(&result)) return false;
  ScoreRecord& score = level_score_;
  score.time = GetSystemTime();
  score.difficulty = GetDifficulty();
  const uint32_t n = score.finishes;
  // Running average, weighted by the finishes before this one: an average of 80 over 2 finishes
  // and a new rating of 95 give (80 * 2 + 95) / 3 = 85.
  score.averageRating = (score.averageRating * static_cast<float>(n) + static_cast<float>(result.rating)) /
                        static_cast<float>(n + 1);
  score.finishes = n + 1;
  for (uint32_t i = 0; i < ScoreRecord::kFeatCount; ++i) {
    score.featCounts[i] = static_cast<uint16_t>(score.featCounts[i] + result.featCounts[i]);
  }
  // Clamped before the count is used, since it bounds both the search through the held awards and
  // the position of the next one.
  if (score.awardCount > ScoreRecord::kMaxAwards) score.awardCount = ScoreRecord::kMaxAwards;
  for (uint32_t award : result.awards) {
    // A zero id is passed over, and once the list is full further awards are dropped. Given room,
    // {7, 9} held and {9, 0, 12} earned leave {7, 9, 12}.
    if (award == 0 || score.awardCount >= ScoreRecord::kMaxAwards) continue;
    bool held = false;
    for (uint32_t i = 0; i < score.awardCount; ++i) held = held || score.awards[i] == award;
    if (!held) score.awards[score.awardCount++] = award;
  }
  return true;
}

// Adds one level's record to the campaign totals. Each record weighs the same however often its
// level was finished, and the totals' finishes count records: averages of 60 and 90 give 75 with
// finishes at 2. A record whose average is 0 is left out entirely, feats and awards included.
void CProfileManager::AccumulateScore(const ScoreRecord& record) {
  if (record.averageRating == 0.0f) return;
  ScoreRecord& totals = score_totals_;
  const uint32_t n = totals.finishes;
  totals.averageRating =
      (totals.averageRating * static_cast<float>(n) + record.averageRating) / static_cast<float>(n + 1);
  totals.finishes = n + 1;
  for (uint32_t i = 0; i < ScoreRecord::kFeatCount; ++i) {
    totals.featCounts[i] = static_cast<uint16_t>(totals.featCounts[i] + record.featCounts[i]);
  }
  // Only the number of awards is summed, no ids are copied, so this count may pass kMaxAwards and
  // must not be used to index the totals' awards.
  totals.awardCount += record.awardCount;
}

void CProfileManager::LoadScoreForLevel(uint32_t levelId) {
  const uint32_t campaign = ProfileHost().CampaignOfLevel(levelId);
  // Rebuilt from nothing on each load, so that records of a campaign loaded earlier do not stay in
  // the totals.
  score_totals_.Init();
  std::vector<ScoreRecord> records;
  if (ReadStoredScores(current_, &records)) {
    for (const ScoreRecord& r : records) {
      if (r.levelId == levelId) level_score_ = r;
      if (r.campaignId == campaign) AccumulateScore(r);
    }
  }
  // If the held record is still another level's, the file has none for this level and a new one is
  // started. A record already held for this level is kept.
  if (level_score_.levelId != levelId) {
    level_score_.Init();
    level_score_.levelId = levelId;
    level_score_.campaignId = campaign;
    AccumulateScore(level_score_);
  }
}

void CProfileManager::LoadScoreList() {
  // Emptied before the read, so a failed read leaves an empty list and not the previous one.
  summaries_.clear();
  std::vector<ScoreRecord> records;
  if (!ReadStoredScores(current_, &records)) return;
  for (const ScoreRecord& r : records) {
    ScoreSummary summary;
    summary.levelId = r.levelId;
    summary.time = r.time;
    summary.averageRating = CutToInteger(r.averageRating);
    summary.difficulty = r.difficulty;
    summaries_.push_back(summary);
  }
}

// The pointer leads into summaries_ and is no longer valid after the next LoadScoreList.
const ScoreSummary* CProfileManager::FindScoreSummary(uint32_t levelId) const {
  for (const ScoreSummary& summary : summaries_) {
    if (summary.levelId == levelId) return &summary;
  }
  return nullptr;
}

const ScoreRecord* CProfileManager::GetLevelScore() {
  return GetLevelScoreFrom(ProfileHost().SetupLevelId());
}

const ScoreRecord* CProfileManager::GetLevelScoreFrom(uint32_t levelId) {
  // The file is read only when another level's record is held. The returned pointer is to
  // level_score_ itself, so a later load for another level changes what it shows.
  if (level_score_.levelId != levelId) LoadScoreForLevel(levelId);
  return &level_score_;
}

bool CProfileManager::LoadPriorityFile() {
  CBitBuffer buffer(kPriorityFileCapacity);
  uint32_t payload = 0;
  // load_failed_ is tested after the read, so even a stream that was read successfully is refused
  // while that flag is set.
  if (!ReadPriorityStream(current_, &buffer, &payload) || load_failed_) return false;
  return ReadPriorityRecords(buffer, payload, priorities_, &priority_count_);
}

void CProfileManager::AddPriorityRecordForLevel() {
  IProfileHost& host = ProfileHost();
  const uint32_t level = host.SetupLevelId();
  for (uint32_t i = 0; i < priority_count_; ++i) {
    if (priorities_[i].levelId == level) return;
  }
  // With the list full no record is added, and GetPriorityEntry then has to fall back to the first
  // record.
  if (priority_count_ >= kMaxPriorityRecords) return;
  PriorityRecord record;
  record.levelId = level;
  for (const LevelFactionInfo& faction : host.LevelFactions(host.SetupCampaignId(), level)) {
    if (record.entryCount >= PriorityRecord::kMaxEntries) break;
    PriorityEntry& entry = record.entries[record.entryCount++];
    entry.factionHash = faction.hash;
    for (const LevelFactionInfo::Slot& slot : faction.slots) {
      // Closed slots are skipped before the capacity test and take up no place: open, closed, open
      // stores two hashes.
      if (slot.closed != 0) continue;
      if (entry.slotCount >= PriorityEntry::kMaxSlots) break;
      entry.slots[entry.slotCount++] = slot.hash;
    }
  }
  priorities_[priority_count_++] = record;
}

const PriorityEntry* CProfileManager::GetPriorityEntry(uint32_t factionHash) {
  // Makes sure the level has a record before the search, so this lookup can itself grow the list.
  AddPriorityRecordForLevel();
  const uint32_t level = ProfileHost().SetupLevelId();
  for (uint32_t i = 0; i < priority_count_; ++i) {
    if (priorities_[i].levelId != level) continue;
    for (uint32_t e = 0; e < priorities_[i].entryCount; ++e) {
      if (priorities_[i].entries[e].factionHash == factionHash) return &priorities_[i].entries[e];
    }
  }
  // Fallback when the level or faction is not found: the first entry of the first record,
  // whichever level and faction it belongs to. A caller that needs one certain faction has to
  // compare factionHash.
  if (priority_count_ == 0 || priorities_[0].entryCount == 0) return nullptr;
  return &priorities_[0].entries[0];
}

// Replaces an entry that already exists for the set-up level and the faction; when either is not
// found, the call changes nothing.
void CProfileManager::SetPriorityEntry(const PriorityEntry& entry) {
  const uint32_t level = ProfileHost().SetupLevelId();
  for (uint32_t i = 0; i < priority_count_; ++i) {
    if (priorities_[i].levelId != level) continue;
    for (uint32_t e = 0; e < priorities_[i].entryCount; ++e) {
      PriorityEntry& stored = priorities_[i].entries[e];
      if (stored.factionHash != entry.factionHash) continue;
      stored = entry;
      // The copy brings the caller's slotCount along, so it is cut back to the slots an entry can
      // hold.
      if (stored.slotCount > PriorityEntry::kMaxSlots) stored.slotCount = PriorityEntry::kMaxSlots;
      return;
    }
    return;
  }
}

const PriorityRecord* CProfileManager::GetPriorityRecord(uint32_t index) const {
  return index < priority_count_ ? &priorities_[index] : nullptr;
}
