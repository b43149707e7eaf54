/*
 * Passes a team's talk order to the talk bubble that offered it, found by script id.
 */
#include "script/npc/team_talk.h"

#include "ai/ai_actor.h"
#include "ai/ai_team.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "script/actions/dialog_behaviours.h"
#include "script/script.h"

bool SendTeamToTalk(CAITeam* team, CAIActor* soldier, uint32_t label_hash, uint32_t value) {
  TraceCall("SendTeamToTalk");
  if (team == nullptr || soldier == nullptr) return false;
  const auto id = static_cast<int32_t>(value);
  // The id is checked before the lookup, and the cast turns a script of another type into null.
  auto* owner = ScriptIdIsValid(id) ? dynamic_cast<CActivateTalkBubble*>(CScript::FromId(id)) : nullptr;
  LOG_INFO("script", "team %08X sent to talk to actor %u (label %08X, script %u%s)", team->name_hash,
           soldier->unique_id, label_hash, value, owner != nullptr ? "" : ": no talk bubble of that id");
  // Tested after the log line, so failed sends are logged too.
  if (owner == nullptr) return false;
  owner->OnUnitAction(label_hash, team->name_hash, soldier->unique_id);
  return true;
}
