/*
 * Finds a character's fire team and keeps its current order and the order-shown flag of its HUD
 * record in step.
 */
#include "hud/team_order_marker.h"

#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "characters/human.h"
#include "core/debug/log.h"
#include "hud/hud_team_records.h"

namespace {

// Each link may be null (no AI, not a soldier, no team) and then gives null, which both callers
// take as nothing to do.
CAITeam* TeamOfCharacter(const CHuman* character) {
  CAIActor* actor = character != nullptr ? character->GetAIActor() : nullptr;
  const auto* soldier = actor != nullptr ? static_cast<const CAISoldier*>(actor->AsSoldier()) : nullptr;
  CAITeam* team = soldier != nullptr ? soldier->GetTeam() : nullptr;
  return team != nullptr ? team->GetFireTeam() : nullptr;
}

}  // namespace

// Without a current order nothing changes, not even the flag; with one, the order goes even if the
// team has no HUD record.
void ClearTeamOrderMarker(const CHuman* character) {
  CAITeam* team = TeamOfCharacter(character);
  if (team == nullptr || !team->HasCurrentOrder()) return;
  team->ClearCurrentOrder();
  if (CHUDTeamRecord* record = FindHUDTeamRecord(team)) record->order_flags &= ~kTeamRecordOrderShown;
  LOG_DEBUG("hud", "team %08X: its order marker is cleared", team->GetNameHash());
}

void RefreshTeamOrderMarker(const CHuman* character) {
  CAITeam* team = TeamOfCharacter(character);
  CHUDTeamRecord* record = team != nullptr ? FindHUDTeamRecord(team) : nullptr;
  if (record == nullptr) return;
  // The marker shows again while the team has its order.
  if (team->HasCurrentOrder()) {
    record->order_flags |= kTeamRecordOrderShown;
  } else {
    record->order_flags &= ~kTeamRecordOrderShown;
  }
}
