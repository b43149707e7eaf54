#pragma once
// A fire team's friendly-fire lanes while some of its members move to the
// places they fire from: which members hold a lane, the point the lanes
// run to, whether they are worked out, and the time since they were.
//
// A member's lane runs from where he stands to the team's point (the corner
// it fires round, the point it looks at, the place it moves to). While a
// soldier of the squad stands in that line within the friendly-fire reach,
// and his stance does not let the member fire over him, the member is held.
// A lane holds its member for at most kHoldSeconds after the lanes were
// worked out: a friend who has reached his own post and stays in the line
// does not keep the member back for good.
#include <cstdint>

#include "core/math/math_types.h"

class CAITeam;
class CBitStream;
class CGameObject;
struct CAIFormation;

struct CAITeamLOSState {
  static constexpr int kMaxLanes = 5;
  static constexpr float kHoldSeconds = 3.0f;

  // Works the lanes out: every member of the team whose formation slot is
  // in use holds one, to `point`. Ready, the elapsed time back to 0.
  void Recompute(const CAITeam* team, const Vector3& point, const CAIFormation& formation);
  // False while a soldier of the squad stands in the unit's line of fire
  // (within the hold time); true for a unit that holds no lane.
  bool IsLaneClear(const CGameObject* unit) const;
  // Whether the unit holds a lane.
  bool HoldsLane(const CGameObject* unit) const;
  // Passes 4 / 5: the ready byte, the elapsed time, the point and the ids of
  // the lanes' units. False when a read runs short or is out of range.
  bool Serialize(CBitStream& stream, int pass);

  uint8_t ready = 0;
  float elapsed = 0.0f;
  Vector3 point{0.0f, 0.0f, 0.0f};
  uint8_t lane_count = 0;
  // The object ids of the units holding a lane.
  uint32_t lane_units[kMaxLanes] = {};
};
