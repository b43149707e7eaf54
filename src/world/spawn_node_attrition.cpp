/*
 * Drains a faction's reserves while its node's capture area is held against it. Each call looks
 * the box up by name and sorts the live actors inside into defenders and attackers. The timer
 * moves only when attackers alone are present; in other cases it keeps its value for the next
 * call.
 */
#include "ai/ai_actor.h"
#include "core/debug/log.h"
#include "rules/faction_manager.h"
#include "script/level_triggers.h"
#include "script/script_manager.h"
#include "world/core.h"
#include "world/mode_object.h"
#include "world/spawn_node.h"
#include "world/world_services.h"

void CSpawnNode::SetCaptureArea(uint32_t area_name) { capture_area = IsUnsetName(area_name) ? 0u : area_name; }

void CSpawnNode::UpdateAttrition(float seconds) {
  if (attrition_amount == 0 || capture_area == 0) return;
  const auto* box = dynamic_cast<const CLevelBoxRecord*>(CScriptManager::Get().FindLevelTriggerRecord(capture_area));
  if (box == nullptr) return;
  CBoxHolder holder;
  holder.record = box;
  holder.kind = box->BoxKind();
  holder.target = box->Target();
  bool defenders = false, attackers = false;
  for (const CAIActor* actor : CSpawnManager::Get().live_actors) {
    if (actor == nullptr || actor->IsOutOfAction()) continue;
    if (!BoxRecordContainsUnit(holder, actor->core, actor->GetPosition())) continue;
    const uint32_t faction = actor->core != nullptr ? actor->core->GetFaction() : 0u;
    if (faction == reserves_faction) {
      defenders = true;
    } else {
      attackers = true;
    }
  }
  if (defenders || !attackers) return;
  // From 5.0 with steps of 1.0, the fifth such call brings the timer to 0 and takes the amount.
  attrition_timer = attrition_timer - seconds;
  if (attrition_timer > 0.0f) return;
  attrition_timer = attrition_delay;
  CFaction* faction = CFactionManager::Get().FindFaction(reserves_faction);
  // The delay has already restarted here, so an unlimited faction (-1) goes through the same cycle
  // without losing anything.
  if (faction == nullptr || faction->GetReserves() == -1) return;
  faction->AddReserves(-attrition_amount);
  LOG_INFO("gamemode", "spawn node 0x%08X: attrition takes %d from 0x%08X (%d left)", name_hash, attrition_amount,
           reserves_faction, faction->GetReserves());
}
