#pragma once
// The order record a group order carries: the area of control (an oriented
// box: rows 0 to 2 of the matrix its axes, row 3 its centre, and its half
// extents), the kind, the movement type, one mode per situation, the paths
// and three flags. Order scripts embed one by value and hand a copy to the
// group manager (CGroupManager::AssignUnit).
#include <cstdint>
#include <string>

#include "core/math/math_types.h"
#include "core/text/crc_string.h"

class CBitStream;

namespace order_kind {
inline constexpr uint32_t kHold = 0;
inline constexpr uint32_t kFollow = 1;
inline constexpr uint32_t kHoldSteal = 2;
// Held as kHold, without stealing and wandering.
inline constexpr uint32_t kHoldStrict = 4;
}  // namespace order_kind

namespace order_move {
inline constexpr uint32_t kSlowEngage = 0;
inline constexpr uint32_t kSlowAdvance = 1;
inline constexpr uint32_t kSprint = 2;
}  // namespace order_move

inline constexpr uint32_t kOrderModeNormal = CrcStringConst("Normal");
inline constexpr uint32_t kOrderModeAimAtLast = CrcStringConst("AimAtLast");
inline constexpr uint32_t kIdleWanderRun = CrcStringConst("Wander_Run");
inline constexpr uint32_t kIdleHostileLocRand = CrcStringConst("HostileLoc_Rand");
inline constexpr uint32_t kIdleDespawn = CrcStringConst("Despawn");
static_assert(kOrderModeNormal == 0x5EB76DCDu && kOrderModeAimAtLast == 0xE6DFC26Au);
static_assert(kIdleWanderRun == 0x3EFDE0D4u && kIdleHostileLocRand == 0x4A74E282u && kIdleDespawn == 0xDFB6B92Bu);

struct COrderParams {
  COrderParams();

  Matrix44 areaTransform{};
  Vector3 areaHalfExtents{0.0f, 0.0f, 0.0f};
  uint32_t orderKind = order_kind::kHold;
  uint32_t moveType = order_move::kSprint;
  uint32_t selfPreservation = kOrderModeNormal;
  uint32_t flee = 0;
  uint32_t advance = kOrderModeNormal;
  uint32_t engage = kOrderModeNormal;
  uint32_t search = kOrderModeAimAtLast;
  uint32_t idle = 0;
  uint32_t orderName = 0;
  uint32_t path = 0;
  uint32_t hostileLocator = 0;
  uint32_t followedEntity = 0;
  uint32_t reserved2 = 0;
  uint32_t reserved3 = 0;
  uint32_t reserved4 = 0;
  uint32_t idlePath = 0;
  uint8_t hasArea = 0;
  uint8_t useEmplacedWeapon = 0;
  uint8_t goalsEnabled = 1;

  // Bits of the saved form.
  static constexpr uint32_t kSavedBits = 4 * 128 + 3 * 32 + 16 * 32 + 3;
  // Direction 0 writes, 1 reads; any other does nothing. The matrix rows go
  // in the order 0, 3, 2, 1, then the half extents, the sixteen words from
  // orderKind to idlePath, and the three flags. A read with fewer bits left
  // than the form holds is refused (false, logged, the record unchanged).
  bool Serialize(CBitStream& stream, int direction);
  // Whether the point lies in the area's box (its faces included); false
  // when the record has no area.
  bool AreaContains(const Vector3& point) const;
};

// "group G kind K move M idle I path P idle path Q [area]" for the console.
std::string DescribeOrder(uint32_t group, const COrderParams& order);

// Every default; the area's matrix is zeroed (its half extents are left).
void InitOrderParams(COrderParams& record);

// Reads one order key of an order script, without regard to case: the mode,
// locator and path keys ("SelfPreservation", "Flee", "Advance", "Engage",
// "Search", "Idle", "HostileLocator", "Path", "IdlePath") store the hash of
// their value (0 for none); "MoveType" takes "SlowEngage", "SlowAdvance" or
// "Sprint" and leaves any other value; "UseEmplacedWeapon" is set by the
// integer 1 only. False for any other key.
bool ReadOrderParam(COrderParams& record, const char* key, const char* value);
// The movement type a "MoveType" value names; false (nothing written) for
// any other value.
bool ReadOrderMoveType(const char* value, uint32_t& move_type);
// Makes the level box trigger of that name the order's area (its axes and
// centre, its half sizes across and a height of 3.0). False, the order
// unchanged, when no box trigger has the name; true without a change for 0
// and "<None>".
bool ResolveOrderArea(COrderParams& record, uint32_t area_name);
