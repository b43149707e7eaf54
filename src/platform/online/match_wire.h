#pragma once
// The online service's matchmaking and statistics records on the wire (see
// online_wire.h for the frames): hosted sessions with their attributes and
// quality reply, search parameters, and statistics values.
//
// An attribute: u32 id, u8 type (0 integer: u64 value; 1 text: u8 count of
// UTF-16LE code units, at most kMaxAttributeChars, and the units).
// A session record: 8-byte session id, 16-byte key, 36-byte host address
// record, the four slot counts (public filled, public open, private filled,
// private open), u8 attribute count (at most kSessionAttributes) and the
// attributes, u8 quality reply size (at most kMaxQualityReply) and its
// bytes.
// A search parameter: u32 kind (0 integer, kAnyValue anything), u64 value.
// A statistics value: u16 id, u8 type (1 32-bit, 2 64-bit, 4 text: u8 count
// of UTF-16LE units, at most kMaxStatNameChars, and the units), the value.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/online/online_wire.h"

namespace online_wire {

// The request kinds (replies as in online_wire.h).
enum MatchKind : uint16_t {
  kCreateSession = 30,    // the session record without id and key -> session id, key
  kUpdateSession = 31,    // the session record (its id names it)
  kDeleteSession = 32,    // session id
  kSearchSessions = 33,   // u32 query, u32 capacity, u8 count, parameters -> u16 count, session records
  kReadStats = 34,        // u8 count, {u64 user id, u32 flags, u32 board} -> per request u8 has row, 18 values
  kWriteStats = 35,       // u64 user id, u32 flags, u32 board, u8 count (17), the values
  kLeaderboardPage = 36,  // u8 pivot, u64 user id, u32 flags, i32 start rank, u32 page size, u32 board
                          // -> u32 board size, u16 rows, each 18 values
};

inline constexpr uint32_t kSessionAttributes = 9;
inline constexpr uint32_t kMaxAttributeChars = 32;
inline constexpr uint32_t kMaxQualityReply = 19;
inline constexpr uint32_t kAddressRecordBytes = 36;
inline constexpr uint32_t kMaxSearchResults = 16;
inline constexpr uint32_t kMaxSearchParameters = 8;
inline constexpr uint64_t kAnyValue = 0x00F00000u;
// The queries: QuickMatch and CustomMatch.
inline constexpr uint32_t kQueryQuickMatch = 2;
inline constexpr uint32_t kQueryCustomMatch = 3;
// The attribute ids.
inline constexpr uint32_t kAttrLevel = 1;
inline constexpr uint32_t kAttrCampaignFlag = 2;
inline constexpr uint32_t kAttrName = 0x00100006u;
inline constexpr uint32_t kAttrCampaignOptions = 7;
inline constexpr uint32_t kAttrBuildTag = 8;
inline constexpr uint32_t kAttrSpectators = 9;
inline constexpr uint32_t kAttrManualSlots = 10;
inline constexpr uint32_t kAttrRecycle = 11;
inline constexpr uint32_t kAttrJoinable = 12;
inline constexpr uint64_t kBuildTag = 0xDDEEAADDu;

// Statistics.
inline constexpr uint32_t kStatValues = 18;
inline constexpr uint32_t kStatWriteValues = 17;
inline constexpr uint32_t kMaxStatRequests = 100;
inline constexpr uint32_t kMaxPageRows = 100;
inline constexpr uint32_t kMaxStatNameChars = 16;
inline constexpr uint16_t kStatName = 0xFFFD;
inline constexpr uint16_t kStatRating = 0xFFFE;
inline constexpr uint16_t kStatRank = 0xFFFF;
inline constexpr uint32_t kStat32 = 1;
inline constexpr uint32_t kStat64 = 2;
inline constexpr uint32_t kStatText = 4;
// The ids of a row in order, and their types.
inline constexpr std::array<uint16_t, kStatValues> kStatIds = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14,
                                                               kStatName, kStatRating, kStatRank};
uint32_t StatTypeOf(uint16_t id);

struct Attribute {
  uint32_t id = 0;
  bool is_text = false;
  uint64_t value = 0;
  std::u16string text;
};

struct SessionRecord {
  std::array<uint8_t, 8> session_id{};
  std::array<uint8_t, 16> key{};
  std::array<uint8_t, kAddressRecordBytes> host{};
  uint32_t counts[4] = {};  // public filled, public open, private filled, private open
  std::vector<Attribute> attributes;
  std::vector<uint8_t> quality;
  // The attribute of `id`, nullptr when none.
  const Attribute* Find(uint32_t id) const;
};

struct SearchParameter {
  uint32_t kind = 0;
  uint64_t value = 0;
};

struct StatValue {
  uint16_t id = 0;
  uint32_t type = 0;
  uint64_t value = 0;
  std::u16string text;
};

void WriteAttribute(Writer& w, const Attribute& a);
bool ReadAttribute(Reader& r, Attribute& a);
// `with_ids`: the record's session id and key are on the wire (not at a
// creation).
void WriteSessionRecord(Writer& w, const SessionRecord& s, bool with_ids);
bool ReadSessionRecord(Reader& r, SessionRecord& s, bool with_ids);
void WriteStatValue(Writer& w, const StatValue& v);
bool ReadStatValue(Reader& r, StatValue& v);
// A row of the 18 values in id order; false when any is cut short or out of
// its id's place or type.
bool ReadStatRow(Reader& r, std::vector<StatValue>& row);

}  // namespace online_wire
