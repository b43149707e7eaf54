/*
 * Converts file times to calendar dates and moves score and priority records between memory and a
 * bit stream. Score records have a fixed size and go through a byte image made by
 * ScoreRecord::Write and Read, while priority records vary in length and are written value by
 * value. Both lists start with a 32-bit count. Writers check limits and room before the first byte
 * goes out, and readers fill a temporary list, so a failed read leaves the caller's records as
 * they were.
 */
#include "foundation/profile/score_records.h"

#include <cstring>
#include <string>
#include <utility>

#include "core/serial/bit_stream.h"
#include "foundation/profile/le_bytes.h"
#include "platform/fs/file_system.h"

SystemTime SystemTimeFromFileTime(uint64_t fileTime) {
  SystemTime t;
  // File times count units of 100 nanoseconds from 1601-01-01, so 10,000 of them make a
  // millisecond.
  const uint64_t ms = fileTime / 10000;
  const int64_t days = static_cast<int64_t>(ms / 86400000);
  const uint64_t msOfDay = ms % 86400000;
  // Days since 1970-01-01 (1601-01-01 lies 134,774 days before it).
  const int64_t z0 = days - 134774;
  // The added 7 keeps the remainder positive for days before 1970: day -1 gives (-1 + 7 + 4) % 7 =
  // 3, a Wednesday, with Sunday as 0.
  t.dayOfWeek = static_cast<uint16_t>(((z0 % 7) + 7 + 4) % 7);  // 1970-01-01 was a Thursday
  // Civil date from the day count (proleptic Gregorian calendar).
  const int64_t z = z0 + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const int64_t m = mp < 10 ? mp + 3 : mp - 9;
  const int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  t.year = static_cast<uint16_t>(y);
  t.month = static_cast<uint16_t>(m);
  t.day = static_cast<uint16_t>(d);
  t.hour = static_cast<uint16_t>(msOfDay / 3600000);
  t.minute = static_cast<uint16_t>(msOfDay / 60000 % 60);
  t.second = static_cast<uint16_t>(msOfDay / 1000 % 60);
  t.millisecond = static_cast<uint16_t>(msOfDay % 1000);
  return t;
}

SystemTime GetSystemTime() { return SystemTimeFromFileTime(platform::Files().SystemTimeNow()); }

void ScoreRecord::Init() {
  // All bits set stands for no campaign and no level, which leaves 0 free as an ordinary id.
  campaignId = 0xFFFFFFFFu;
  levelId = 0xFFFFFFFFu;
  difficulty = 0;
  finishes = 0;
  averageRating = 0.0f;
  std::memset(featCounts, 0, sizeof featCounts);
  std::memset(awards, 0, sizeof awards);
  awardCount = 0;
  time.day = 0;
}

// `out` must have room for 136 bytes. The offsets are the stored format and must agree with Read:
// the feat counts take 20 to 83, the awards 84 to 115, the award count 116 and the time 120 to
// 135.
void ScoreRecord::Write(uint8_t* out) const {
  le::Put32(out + 0, campaignId);
  le::Put32(out + 4, levelId);
  le::Put32(out + 8, difficulty);
  le::Put32(out + 12, finishes);
  le::PutF32(out + 16, averageRating);
  for (uint32_t i = 0; i < kFeatCount; ++i) le::Put16(out + 20 + 2 * i, featCounts[i]);
  for (uint32_t i = 0; i < kMaxAwards; ++i) le::Put32(out + 84 + 4 * i, awards[i]);
  le::Put32(out + 116, awardCount);
  // The day of the week stands between month and day in the stored order; the table in Read must
  // list the fields in the same order.
  const uint16_t fields[8] = {time.year, time.month,  time.dayOfWeek, time.day,
                              time.hour, time.minute, time.second,    time.millisecond};
  for (int i = 0; i < 8; ++i) le::Put16(out + 120 + 2 * i, fields[i]);
}

// Takes the values over unchecked; ReadScoreRecords tests the award count afterwards.
void ScoreRecord::Read(const uint8_t* in) {
  campaignId = le::Get32(in + 0);
  levelId = le::Get32(in + 4);
  difficulty = le::Get32(in + 8);
  finishes = le::Get32(in + 12);
  averageRating = le::GetF32(in + 16);
  for (uint32_t i = 0; i < kFeatCount; ++i) featCounts[i] = le::Get16(in + 20 + 2 * i);
  for (uint32_t i = 0; i < kMaxAwards; ++i) awards[i] = le::Get32(in + 84 + 4 * i);
  awardCount = le::Get32(in + 116);
  uint16_t* fields[8] = {&time.year, &time.month,  &time.dayOfWeek, &time.day,
                         &time.hour, &time.minute, &time.second,    &time.millisecond};
  for (int i = 0; i < 8; ++i) *fields[i] = le::Get16(in + 120 + 2 * i);
}

namespace {

void WriteU32(CBitStream& stream, uint32_t value) {
  // The lowest byte goes first, so 0x11223344 is written as 44 33 22 11, whatever the byte order
  // of the machine.
  for (int i = 0; i < 4; ++i) stream.WriteByte(static_cast<uint8_t>(value >> (8 * i)));
}

uint32_t ReadU32(CBitStream& stream) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(stream.ReadByte()) << (8 * i);
  return value;
}

bool HasRoom(const CBitStream& stream, uint64_t bytes) {
  // The first test keeps the unsigned subtraction from wrapping when the position is past the end.
  // Both stream values are in bits.
  return stream.GetPosition() <= stream.GetSize() &&
         static_cast<uint64_t>(stream.GetSize() - stream.GetPosition()) >= bytes * 8;
}

// Bytes of the payload not yet read.
uint64_t Remaining(const CBitStream& stream, uint32_t payloadBytes) {
  // Rounds a partly read byte up to a whole one: at bit 9 two bytes count as used, so a payload of
  // 10 has 8 left. `payloadBytes` therefore counts from the start of the stream, not from its
  // current position.
  const uint64_t used = (static_cast<uint64_t>(stream.GetPosition()) + 7) / 8;
  return used >= payloadBytes ? 0 : payloadBytes - used;
}

}  // namespace

bool WriteScoreRecords(CBitStream& stream, const ScoreRecord* records, uint32_t count) {
  // A null `records` is accepted with a count of 0, which writes just the count.
  if (count > kMaxScoreRecords || (count && !records)) return false;
  if (!HasRoom(stream, 4 + static_cast<uint64_t>(count) * ScoreRecord::kSize)) return false;
  WriteU32(stream, count);
  uint8_t bytes[ScoreRecord::kSize];
  for (uint32_t i = 0; i < count; ++i) {
    records[i].Write(bytes);
    stream.WriteBytes(bytes, sizeof bytes);
  }
  return true;
}

bool ReadScoreRecords(CBitStream& stream, uint32_t payloadBytes, std::vector<ScoreRecord>* records,
                      std::string* error) {
  // The messages are phrases without a subject, so the caller has to put the name of the data in
  // front of them.
  auto fail = [error](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (!records) return fail("has nowhere to go");
  if (Remaining(stream, payloadBytes) < 4) return fail("is too short for its record count");
  const uint32_t count = ReadU32(stream);
  // Tested before the count sizes the vector, so a damaged count cannot ask for a huge allocation.
  if (count > kMaxScoreRecords) {
    return fail("names " + std::to_string(count) + " level records (at most " + std::to_string(kMaxScoreRecords) +
                ")");
  }
  // The size is known from the count alone, so one test here covers all the reads in the loop
  // below.
  if (Remaining(stream, payloadBytes) < static_cast<uint64_t>(count) * ScoreRecord::kSize) {
    return fail("names " + std::to_string(count) + " level records but holds " +
                std::to_string(Remaining(stream, payloadBytes) / ScoreRecord::kSize));
  }
  std::vector<ScoreRecord> read(count);
  uint8_t bytes[ScoreRecord::kSize];
  for (uint32_t i = 0; i < count; ++i) {
    stream.ReadBytes(bytes, sizeof bytes);
    read[i].Read(bytes);
    // The ribbon count is what the medal page shows: a record holds 8 at most.
    if (read[i].awardCount > ScoreRecord::kMaxAwards) {
      return fail("has a record (number " + std::to_string(i + 1) + ") with " +
                  std::to_string(read[i].awardCount) + " awards (at most " + std::to_string(ScoreRecord::kMaxAwards) +
                  ")");
    }
  }
  *records = std::move(read);
  return true;
}

// Works in two passes over the records: the first checks the counts and adds up the size, the
// second writes. A refused list thus leaves nothing half written in the stream.
bool WritePriorityRecords(CBitStream& stream, const PriorityRecord* records, uint32_t count) {
  if (count > kMaxPriorityRecords || (count && !records)) return false;
  uint64_t bytes = 4;
  for (uint32_t r = 0; r < count; ++r) {
    if (records[r].entryCount > PriorityRecord::kMaxEntries) return false;
    bytes += 8;
    for (uint32_t e = 0; e < records[r].entryCount; ++e) {
      if (records[r].entries[e].slotCount > PriorityEntry::kMaxSlots) return false;
      // The slot count was limited just above, so the product stays small. One record with one
      // entry of 3 slots comes to 4 + 8 + 8 + 12 = 32 bytes.
      bytes += 8 + 4 * records[r].entries[e].slotCount;
    }
  }
  if (!HasRoom(stream, bytes)) return false;
  WriteU32(stream, count);
  for (uint32_t r = 0; r < count; ++r) {
    WriteU32(stream, records[r].levelId);
    WriteU32(stream, records[r].entryCount);
    for (uint32_t e = 0; e < records[r].entryCount; ++e) {
      const PriorityEntry& entry = records[r].entries[e];
      WriteU32(stream, entry.factionHash);
      WriteU32(stream, entry.slotCount);
      for (uint32_t s = 0; s < entry.slotCount; ++s) WriteU32(stream, entry.slots[s]);
    }
  }
  return true;
}

// `records` must point to kMaxPriorityRecords elements, because the unused ones are reset as well.
// Neither `records` nor `count` changes when the read fails, though the stream position may have
// moved.
bool ReadPriorityRecords(CBitStream& stream, uint32_t payloadBytes, PriorityRecord* records,
                         uint32_t* count) {
  if (!records || !count || Remaining(stream, payloadBytes) < 4) return false;
  const uint32_t n = ReadU32(stream);
  if (n > kMaxPriorityRecords) return false;
  std::vector<PriorityRecord> read(n);
  for (uint32_t r = 0; r < n; ++r) {
    // Record lengths depend on counts found on the way, so the room is tested before each group of
    // values and not once for the whole list.
    if (Remaining(stream, payloadBytes) < 8) return false;
    read[r].levelId = ReadU32(stream);
    read[r].entryCount = ReadU32(stream);
    if (read[r].entryCount > PriorityRecord::kMaxEntries) return false;
    for (uint32_t e = 0; e < read[r].entryCount; ++e) {
      PriorityEntry& entry = read[r].entries[e];
      if (Remaining(stream, payloadBytes) < 8) return false;
      entry.factionHash = ReadU32(stream);
      entry.slotCount = ReadU32(stream);
      // The limit protects the fixed `slots` array in the loop below; the entry count is held to
      // its own limit above for the same reason.
      if (entry.slotCount > PriorityEntry::kMaxSlots) return false;
      if (Remaining(stream, payloadBytes) < 4ull * entry.slotCount) return false;
      for (uint32_t s = 0; s < entry.slotCount; ++s) entry.slots[s] = ReadU32(stream);
    }
  }
  for (uint32_t r = 0; r < n; ++r) records[r] = read[r];
  // Resets the elements after the last one read, so none from an earlier load remain behind a
  // shorter list.
  for (uint32_t r = n; r < kMaxPriorityRecords; ++r) records[r] = PriorityRecord{};
  *count = n;
  return true;
}
