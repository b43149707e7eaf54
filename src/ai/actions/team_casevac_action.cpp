#include "ai/actions/team_casevac_action.h"

#include "core/debug/log.h"
#include "core/debug/stand_in.h"
#include "rules/rules_services.h"

bool CAITeamCASEVACAction::Setup() {
  if (GetOwnerAITeam() == nullptr) {
    LOG_DEBUG("ai", "casualty evacuation refused: the owner team is gone");
    return false;
  }
  if (CCasevacManager::Get().FindDrop(request_.drop_id) == nullptr) {
    LOG_DEBUG("ai", "casualty evacuation refused: no drop %u is listed", request_.drop_id);
    return false;
  }
  // Whether the team needs the drop, and its formation at the drop, come
  // with the evacuation's own behaviour.
  NoteStandIn("CAITeamCASEVACAction::PlanFormation");
  return true;
}

int32_t CasevacRestockTarget(int32_t due, float clock) {
  if (!(clock > kRestockDelay) || due <= 0) return 0;
  const float flowing = static_cast<float>(due) * (clock - kRestockDelay) * kRestockRate;
  // The flow stops at what is due.
  if (!(flowing < static_cast<float>(due))) return due;
  return static_cast<int32_t>(flowing);
}
