#pragma once
// The records of the game-message blocks: one kind byte (1 to 40) followed by
// that kind's fields, packed without padding, integers little-endian, f32 an
// IEEE-754 single, a vec3 three f32 (x, y, z). AI actors are named by their
// network id (0 or 0xFFFFFFFF for none where a layout says so), other world
// entities (cores) by their entity id, fire teams by the name hash of their
// team. Kind 0 is the single record of an empty turn block; 4, 17 and 18 are
// not kinds.
#include <cstddef>
#include <cstdint>

class CGameMessageBlock;

enum GameMessageKind : uint8_t {
  kMsgTurnMarker = 0,
  kMsgTeamMove = 1,
  kMsgFireOrder = 2,
  kMsgSkipped3 = 3,
  kMsgTeamTakeCover = 5,
  kMsgTeamCancel = 6,
  kMsgPing = 7,
  kMsgGrenadeThrow = 8,
  kMsgTeamFace = 9,
  kMsgTeamStopCinematic = 10,
  kMsgTalkToTarget = 11,
  kMsgSoldierClip = 12,
  kMsgUnitSignal = 13,
  kMsgUnitReport = 14,
  kMsgTeamReport = 15,
  kMsgSmartFirePoint = 16,
  kMsgSmartFireTarget = 19,
  kMsgMapActionStart = 20,
  kMsgMapActionStop = 21,
  kMsgRevive = 22,
  kMsgTeamHealth = 23,
  kMsgTeamSplit = 24,
  kMsgForceReload = 25,
  kMsgScriptEvent = 26,
  kMsgScriptUnitEvent = 27,
  kMsgStartUnitReports = 28,
  kMsgStartQueuedCinematic = 29,
  kMsgPrecisionShot = 30,
  kMsgGameCommand = 31,
  kMsgControlledUnitChange = 32,
  kMsgRespawnRequest = 33,
  kMsgVehicleMove = 34,
  kMsgVehicleFire = 35,
  kMsgVehicleStop = 36,
  kMsgPosseMove = 37,
  kMsgGrenadeAim = 38,
  kMsgPlayersRemoved = 39,
  kMsgTriggerTarget = 40,
};

inline constexpr int kLastGameMessageKind = 40;
// The largest record (kind 2).
inline constexpr size_t kLargestGameMessageRecord = 186;
// Kind 39 names at most eight players.
inline constexpr uint32_t kMaxPlayersRemoved = 8;

// The record size of a kind, the kind byte included: 1 for kind 0, 0 for
// anything that is not a kind.
size_t RecordSizeOfKind(int kind);

// Kinds that the host alone sends (applied only from the host's block).
bool IsHostOnlyKind(int kind);
// Kinds that no console sends (dropped from peers' blocks).
bool IsKindNoConsoleSends(int kind);

// True when the block's RecordCount records are records of kinds 1 to 40
// (or the single kind-0 record of an empty turn block) that fill exactly its
// Length bytes.
bool RecordsWalkExactly(const CGameMessageBlock& block);

// True when a float field of the record (of a known kind, `size` bytes) is
// not finite.
bool RecordHasNonFiniteFloat(const uint8_t* record, size_t size);

// The kind's short name for the log ("team move", "players removed", ...),
// "unknown" for anything else.
const char* GameMessageKindName(int kind);
