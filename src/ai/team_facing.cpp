// The facings a fire team takes for a point and for a move in formation,
// and what it does after such a move. Turning the members away from walls
// and facing along the walls at a point come with the team's facing code;
// until then the team keeps the heading it is given and turns nobody.
#include "ai/actions/action_geometry.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "core/debug/stand_in.h"

Vector3 CAITeam::GetFacingTowards(const Vector3& point) {
  const CAISoldier* leader = GetLeaderSoldier();
  if (leader == nullptr) return Vector3{0.0f, 0.0f, 1.0f};
  const Vector3 from = leader->GetPosition();
  const Vector3 f = AIHorizontalUnit(Vector3{point.x - from.x, 0.0f, point.z - from.z});
  if (f.x == 0.0f && f.z == 0.0f) return leader->GetFacing();
  return f;
}

int32_t CAITeam::ComputeFormationFacing(const uint32_t* facing_code, const CNavCell* cell, Vector3& heading,
                                        Vector3& facing_point, const Vector3& target) {
  (void)facing_code;
  (void)cell;
  NoteStandIn("CAITeam::GetFacingAtPoint");
  if (heading.x == 0.0f && heading.z == 0.0f) heading = GetFacingTowards(target);
  facing_point = Vector3{target.x + heading.x, target.y, target.z + heading.z};
  return 0;
}

void CAITeam::AfterMoveUpdate(int32_t mode) {
  (void)mode;
  NoteStandIn("CAITeam::TurnMembersFromWalls");
}
