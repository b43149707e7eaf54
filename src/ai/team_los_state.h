#pragma once
// A fire team's friendly-fire lanes while some of its members fire round a
// corner: whether they are worked out, and the time they have been kept.
#include <cstdint>

#include "core/math/math_types.h"

class CAITeam;
class CBitStream;
class CGameObject;
struct CAIFormation;

struct CAITeamLOSState {
  // Works the lanes out from the team, the corner point and the formation
  // of the corner pair's standing points.
  void Recompute(const CAITeam* team, const Vector3& corner, const CAIFormation& formation);
  // False when a soldier of the team stands in the unit's line of fire.
  bool IsLaneClear(const CGameObject* unit) const;
  // Passes 4 / 5: the ready byte and the elapsed time. False when a read
  // runs short.
  bool Serialize(CBitStream& stream, int pass);

  uint8_t ready = 0;
  float elapsed = 0.0f;
};
