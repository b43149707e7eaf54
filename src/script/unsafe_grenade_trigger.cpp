/*
 * Tests whether the player's current aim point lies too close to a fire team leader. The trigger's
 * body calls AimsNearALeader, which takes the point from the open cursor and leaves the distance
 * test to IsLeaderNearAim.
 */
#include "script/unsafe_grenade_trigger.h"

#include "input/order_cursors.h"
#include "rules/faction_team_names.h"
#include "script/script.h"
#include "script/script_registries.h"
#include "script/script_utilities.h"
#include "ui/ui_manager.h"

REGISTER_EXPRESSION_FACTORY(CUnsafeGrenadeTrigger)

bool IsLeaderNearAim(const Vector3& aim) {
  const uint32_t teams[3] = {FactionGetTeamName1(), FactionGetTeamName2(), FactionGetTeamName3()};
  for (const uint32_t team : teams) {
    const int32_t leader = TeamMemberScriptId(team, kFireTeamLeaderSlot);
    // An id handed out for a script that has gone since names no leader
    // (its position would read as the origin).
    if (!ScriptIdIsValid(leader) || CScript::FromId(leader) == nullptr) continue;
    // Both sides are squared, which saves a root: a leader 6 units away gives 36 and counts as
    // near, one 7 units away gives 49 and does not.
    if (FlatDistanceSquared(ScriptGetPositionById(leader), aim) < kUnsafeAimDistanceSquared) return true;
  }
  return false;
}

namespace {

bool AimsNearALeader() {
  const CGrenadeCursor& grenade = CGrenadeCursor::Get();
  const CTargetCursor& target = CTargetCursor::Get();
  // An open grenade cursor decides alone: when its target is clear of the leaders, the fire-target
  // cursor is not consulted.
  if (grenade.active != 0) return IsLeaderNearAim(Vector3{grenade.target[0], grenade.target[1], grenade.target[2]});
  if (target.active != 0) return IsLeaderNearAim(target.GetAimPoint());
  return false;
}

}  // namespace

PLAYER_INTERFACE_TRIGGER_BODY(CUnsafeGrenadeTrigger, AimsNearALeader())
