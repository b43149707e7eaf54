/*
 * Holds the record size of each message kind in one table and builds two checks on it: whether a
 * block's records fill its payload exactly, and whether a record carries a float that is not
 * finite. The walk steps from record to record by table size alone, so a size that disagrees with
 * what a sender writes makes it misread what follows. The float check takes offsets fixed per kind
 * and relies on the table to prove the record long enough for them. Nothing here keeps state.
 */
#include "net/game_message_kinds.h"

#include <cmath>
#include <initializer_list>

#include "net/game_message_block.h"
#include "net/wire_bytes.h"

namespace {
struct KindInfo {
  uint8_t size;
  const char* name;
};

// Indexed by kind: the size (kind byte included; 0 = not a kind) and a name.
constexpr KindInfo kKinds[kLastGameMessageKind + 1] = {
    {1, "turn marker"},
    {62, "team move"},
    {186, "fire order"},
    {46, "skipped"},
    {0, "unknown"},
    {9, "team take cover"},
    {13, "team cancel"},
    {21, "ping"},
    {50, "grenade throw"},
    {17, "team face"},
    {17, "team stop cinematic"},
    {5, "talk to target"},
    {5, "soldier clip"},
    {5, "unit signal"},
    {5, "unit report"},
    {9, "team report"},
    {17, "smart fire at a point"},
    {0, "unknown"},
    {0, "unknown"},
    {45, "smart fire at a target"},
    {5, "map action start"},
    {5, "map action stop"},
    {5, "revive"},
    {29, "team health"},
    {6, "regroup or split"},
    {5, "force reload"},
    {10, "script event"},
    {9, "script unit event"},
    {9, "start unit reports"},
    {5, "start queued cinematic"},
    {41, "precision shot"},
    {5, "game command"},
    {17, "controlled unit change"},
    {17, "respawn request"},
    {17, "vehicle move"},
    {34, "vehicle fire"},
    {5, "vehicle stop"},
    {19, "posse move"},
    {17, "grenade aim direction"},
    {37, "players removed"},
    {21, "trigger target"},
};

// A run of `count` f32 fields from `offset`.
struct FloatRun {
  // A byte is enough: the furthest run starts at 158, in the last target of a fire order.
  uint8_t offset;
  uint8_t count;
};

// Tests no bounds, so the record must already be known to reach offset + 4 * count.
bool RunFinite(const uint8_t* record, FloatRun run) {
  for (int i = 0; i < run.count; ++i)
    if (!std::isfinite(wire::GetF32(record + run.offset + 4 * i))) return false;
  return true;
}
}  // namespace

size_t RecordSizeOfKind(int kind) {
  if (kind < 0 || kind > kLastGameMessageKind) return 0;
  return kKinds[kind].size;
}

const char* GameMessageKindName(int kind) {
  if (kind < 0 || kind > kLastGameMessageKind) return "unknown";
  return kKinds[kind].name;
}

bool IsHostOnlyKind(int kind) { return kind == kMsgGameCommand || kind == kMsgPlayersRemoved; }

bool IsKindNoConsoleSends(int kind) {
  switch (kind) {
    case kMsgSkipped3:
    case kMsgTeamStopCinematic:
    case kMsgSoldierClip:
    case kMsgUnitSignal:
    case kMsgSmartFirePoint:
    case kMsgRevive:
    case kMsgTeamHealth:
    case kMsgScriptEvent:
    case kMsgTriggerTarget:
      return true;
    default:
      return false;
  }
}

// For example, a 5-byte kind 11 followed by a 9-byte kind 5 passes with RecordCount 2 and Length
// 14; Length 15 fails on the byte left over. A block with no records passes only when Length is 0.
bool RecordsWalkExactly(const CGameMessageBlock& block) {
  if (block.length > kGameMessageBlockCapacity) return false;
  if (block.record_count == 1 && block.length == 1 && block.payload[0] == kMsgTurnMarker) return true;
  size_t position = 0;
  for (int i = 0; i < block.record_count; ++i) {
    if (position >= block.length) return false;
    const int kind = block.payload[position];
    // Kind 0 counts as size 0 here, so a turn marker among other records fails the block.
    const size_t size = kind == kMsgTurnMarker ? 0 : RecordSizeOfKind(kind);
    if (size == 0 || size > block.length - position) return false;
    position += size;
  }
  return position == block.length;
}

bool RecordHasNonFiniteFloat(const uint8_t* record, size_t size) {
  // False also comes back for a record whose size does not match its kind, so it does not prove
  // the record well formed.
  if (record == nullptr || size == 0 || RecordSizeOfKind(record[0]) != size) return false;
  auto any = [record](std::initializer_list<FloatRun> runs) {
    for (FloatRun run : runs)
      if (!RunFinite(record, run)) return true;
    return false;
  };
  switch (record[0]) {
    case kMsgTeamMove:
      return any({{1, 9}});
    case kMsgFireOrder:
      for (int i = 0; i < 5; ++i)
        if (any({{static_cast<uint8_t>(26 + 32 * i + 4), 6}})) return true;
      return false;
    case kMsgPing:
      return any({{9, 3}});
    case kMsgGrenadeThrow:
      return any({{9, 9}});
    case kMsgTeamFace:
    case kMsgTeamStopCinematic:
    case kMsgSmartFirePoint:
    case kMsgVehicleMove:
    case kMsgGrenadeAim:
      return any({{5, 3}});
    case kMsgSmartFireTarget:
      return any({{5, 10}});
    case kMsgTeamHealth:
      return any({{5, 6}});
    case kMsgPrecisionShot:
      // Bytes 25 to 32 hold two integers, whose bits could look like a NaN, so the floats are
      // tested in two runs.
      return any({{1, 6}, {33, 2}});
    case kMsgVehicleFire:
      return any({{5, 7}});
    case kMsgPosseMove:
      // The point counts only when byte 6 says that one was sent.
      return record[6] != 0 && any({{7, 3}});
    case kMsgTriggerTarget:
      return any({{1, 3}});
    default:
      return false;
  }
}
