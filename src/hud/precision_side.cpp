/*
 * Finds a wall corner near the soldier, or near his leader when he holds slot 3, and mirrors the
 * view only if that corner lies close to the look ahead, the view runs against the wall's side
 * direction and the probe of the end succeeds.
 */
#include "hud/precision_side.h"

#include <cmath>

#include "ai/actions/segment_probe.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"

namespace {
// The look ahead that the wall's nearest point must lie within.
constexpr float kLookLength = 10.0f;
constexpr float kLookReach = 5.0f;
constexpr float kEndProbeLength = 100.0f;
}  // namespace

bool PrecisionViewMirrorsSide(const CAISoldier& soldier, const Vector3& forward) {
  if (soldier.order_word != 2 && soldier.order_word != 3) return false;
  const Vector3 own = soldier.GetPosition();
  // The soldier of slot 3 keeps to his leader's wall.
  Vector3 stand = own;
  if (soldier.GetTeamSlot() == 3) {
    CAITeam* team = soldier.GetTeam();
    if (const CAISoldier* leader = team != nullptr ? team->GetLeaderSoldier() : nullptr) stand = leader->GetPosition();
  }
  AICornerEdge edge;
  if (!AIFindCornerEdge(stand, forward, edge) || edge.cell == nullptr) return false;
  const Vector3 ahead{own.x + forward.x * kLookLength, own.y + forward.y * kLookLength,
                      own.z + forward.z * kLookLength};
  // Measured from the soldier's own position, even when the corner was found from the leader's.
  if (AIDistanceToSegment(edge.point, own, ahead) > kLookReach) return false;
  const float flat = std::sqrt(forward.x * forward.x + forward.z * forward.z);
  // Looking straight up or down leaves no flat length to divide by; the negated test rejects NaN
  // too.
  if (!(flat > 0.0f)) return false;
  const Vector3 side = SegmentSideDirection(edge.cell);
  const float facing = (forward.x / flat) * side.x + (forward.z / flat) * side.z;
  if (!(facing < 0.0f)) return false;
  Vector3 peek;
  if (!AIProbeSegmentEndPoint(edge.at_end, edge.cell, peek, kEndProbeLength)) return false;
  return !edge.at_end;
}
