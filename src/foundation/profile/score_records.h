#pragma once
// The records of the score and priority files of a profile and their stream
// forms.
//
// "Score": a u32 record count (four bytes, least significant first), then the
// records, each as its 136-byte little-endian image, then the signature.
// "Priority": a u32 record count, then per record its level id and entry
// count, per entry its faction hash, slot count and slot hashes (u32, least
// significant byte first; only the used entries and slots), then the signature.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CBitStream;

// Date and time in the platform's system-time layout.
struct SystemTime {
  uint16_t year = 0;
  uint16_t month = 0;
  uint16_t dayOfWeek = 0;  // 0 Sunday
  uint16_t day = 0;        // 0: never set
  uint16_t hour = 0;
  uint16_t minute = 0;
  uint16_t second = 0;
  uint16_t millisecond = 0;
};

// The current UTC time from the platform's clock.
SystemTime GetSystemTime();
// UTC broken-down time of a file time (100 ns units since 1601-01-01).
SystemTime SystemTimeFromFileTime(uint64_t fileTime);

struct ScoreRecord {
  static constexpr size_t kSize = 136;
  static constexpr uint32_t kFeatCount = 32;
  static constexpr uint32_t kMaxAwards = 8;

  ScoreRecord() { Init(); }
  // Ids all bits set, counts and average 0, no awards, the day 0 (the other
  // time fields are left as they were).
  void Init();
  void CopyFrom(const ScoreRecord& other) { *this = other; }
  void Write(uint8_t* out) const;
  void Read(const uint8_t* in);

  uint32_t campaignId;
  uint32_t levelId;
  uint32_t difficulty;
  uint32_t finishes;
  float averageRating;
  uint16_t featCounts[kFeatCount];
  uint32_t awards[kMaxAwards];
  uint32_t awardCount;
  SystemTime time;
};

// One entry of the manager's list of stored scores.
struct ScoreSummary {
  uint32_t levelId = 0;
  SystemTime time;
  int32_t averageRating = 0;  // cut towards 0
  uint32_t difficulty = 0;
};

struct PriorityEntry {
  static constexpr uint32_t kMaxSlots = 4;
  uint32_t factionHash = 0;
  uint32_t slotCount = 0;
  uint32_t slots[kMaxSlots] = {};
};

struct PriorityRecord {
  static constexpr uint32_t kMaxEntries = 8;
  uint32_t levelId = 0;
  uint32_t entryCount = 0;
  PriorityEntry entries[kMaxEntries];
};

inline constexpr uint32_t kMaxPriorityRecords = 40;

// The score file keeps at most this many levels; a new level past it replaces
// the first stored one. With its count and signature it needs
// kScoreFileCapacity bytes at most.
inline constexpr uint32_t kMaxScoreRecords = 2048;
inline constexpr uint32_t kScoreFileCapacity = 4 + kMaxScoreRecords * ScoreRecord::kSize + 20;
// Largest priority file: 40 records of 8 entries of 4 slots, and the signature.
inline constexpr uint32_t kPriorityFileCapacity =
    4 + kMaxPriorityRecords * (8 + PriorityRecord::kMaxEntries * (8 + 4 * PriorityEntry::kMaxSlots)) + 20;

// Writes the records; false when the stream has no room for them.
bool WriteScoreRecords(CBitStream& stream, const ScoreRecord* records, uint32_t count);
// Reads what WriteScoreRecords wrote from a stream whose first
// `payloadBytes` bytes are the file's data. False when the count passes
// kMaxScoreRecords, the records it names do not fit the payload or a record
// holds more than 8 awards; `error` (when given) then says which, and
// `records` is left as it was.
bool ReadScoreRecords(CBitStream& stream, uint32_t payloadBytes, std::vector<ScoreRecord>* records,
                      std::string* error = nullptr);

bool WritePriorityRecords(CBitStream& stream, const PriorityRecord* records, uint32_t count);
// Reads into `records` (room for kMaxPriorityRecords; the places past the count
// are cleared). False, with `records` and `count` untouched, when a count passes its bound
// (40 records, 8 entries, 4 slots) or the data passes the payload.
bool ReadPriorityRecords(CBitStream& stream, uint32_t payloadBytes, PriorityRecord* records, uint32_t* count);
