#include "ai/actions/team_move_formation_action.h"

#include <cmath>

#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "core/debug/stand_in.h"

bool CAITeamMoveFormationAction::Setup() {
  NoteStandIn("CAITeamMoveFormationAction::Init");
  const CAITeamMoveFormationActionRequest& request = GetRequest();
  if (request.formation_given) {
    formation_ = request.formation;
    return true;
  }
  CAIActor* owner = GetOwnerTeam();
  CAITeam* team = owner != nullptr ? owner->AsTeam() : nullptr;
  // The formation faces the way from the team's leader to the goal.
  Vector3 facing{0.0f, 0.0f, 1.0f};
  if (team != nullptr && team->GetLeaderSoldier() != nullptr) {
    const Vector3 from = team->GetLeaderSoldier()->GetBodyPosition();
    const float dx = request.goal.point.x - from.x;
    const float dz = request.goal.point.z - from.z;
    if (dx != 0.0f || dz != 0.0f) facing = Vector3{dx, 0.0f, dz};
  }
  AILayFormation(team, request.goal.point, facing, kFormationLine, formation_);
  return true;
}

