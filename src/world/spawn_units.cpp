// Spawning and despawning: a core's unit enters the world at a waypoint,
// leaves it through the despawn queues, and surplus units are sent away.
#include <algorithm>

#include "ai/ai_actor.h"
#include "ai/ai_soldier.h"
#include "app/profile/campaign_list.h"
#include "characters/human.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "hud/contact_tracker.h"
#include "hud/unit_roster.h"
#include "hud/unit_selection.h"
#include "rules/score_keeper.h"
#include "script/npc/entity_script.h"
#include "script/npc/group_manager.h"
#include "script/npc/group_member_script.h"
#include "script/script_manager.h"
#include "script/waypoint_path.h"
#include "shell/shell_services.h"
#include "world/core.h"
#include "world/spawn_encounter.h"
#include "world/spawn_node.h"
#include "world/spawn_roster.h"
#include "world/world_services.h"

namespace {

bool Contains(const std::vector<CCore*>& list, const CCore* core) {
  return std::find(list.begin(), list.end(), core) != list.end();
}

// Erases the first match and keeps the order of the rest. An actor not in the list, null included,
// changes nothing, so the despawn passes need no test of their own.
void RemoveActor(std::vector<CAIActor*>& list, const CAIActor* actor) {
  auto it = std::find(list.begin(), list.end(), actor);
  if (it != list.end()) list.erase(it);
}

// Whether the actor still runs an action that must finish first; when it
// does, its actions are asked to stop.
bool StillActing(CAIActor* actor) {
  // A null actor counts as finished, so a queued core whose unit is already gone does not hold up
  // its queue.
  if (actor == nullptr || !actor->HasForegroundAction()) return false;
  actor->CancelActions(true, nullptr, false, 0, 1);
  return true;
}

}  // namespace

bool CSpawnManager::CanSpawnCore(const CCore*) const {
  // The vehicle cap of flagged campaigns counts a player's vehicles; no
  // player record holds cores yet, so no core is refused by it.
  return true;
}

bool CSpawnManager::SpawnCore(CCore* core, const CWaypoint& start, const CWaypoint* destination, bool player,
                              bool extra) {
  TraceCall("CSpawnManager::SpawnCore");
  if (core == nullptr || core->spawn_state == kCoreInWorld) return false;
  // A vehicle's unit is made with its core at the level start; it cannot
  // enter through a waypoint.
  if (core->control_kind == kCoreControlVehicle) {
    LOG_WARN(logcat::kWorld, "core %08X is a vehicle; a vehicle is not spawned at a waypoint", core->entity_id);
    return false;
  }
  if (!CanSpawnCore(core)) {
    core->spawn_state = kCoreIdle;
    return false;
  }
  // The core counts as in the world before its unit exists. Each failure after this has to put the
  // state back to idle, or the test at the top would refuse every later attempt.
  core->spawn_state = kCoreInWorld;
  core->SetPosition(start.position);
  CAIActor* actor = core->CreateUnit();
  if (actor == nullptr) {
    // Nothing joins the live units for a unit that could not be made.
    core->spawn_state = kCoreIdle;
    LOG_WARN(logcat::kWorld, "core %08X (%s): its unit could not be made", core->entity_id, core->KindName());
    return false;
  }
  live_actors.push_back(actor);
  if (CEntityScript* script = core->GetScript()) script->SetEnabled(true);
  if (CHuman* human = core->GetHuman()) {
    // Placed, he stands there at once; his bones follow at his first update.
    human->SetPositionAndHeading(start.position);
    human->UpdateWorldMatrix(false);
  }
  if (auto* soldier = dynamic_cast<CAISoldier*>(actor->AsSoldier())) soldier->UpdateNavRegion();
  // A group member walks to his placement; his spawn counts for his
  // faction.
  if (CGroupMemberScript* member = core->GetGroupMemberScript()) member->OnSpawned(&start, destination, player, extra);
  // A soldier of a fire team (a replacement takes its place there) joins
  // the team's AI team.
  CGroupManager::Get().JoinFireTeam(core);
  ++core->spawn_count;
  ++units_created;
  LOG_INFO(logcat::kWorld, "spawn: core %08X (%s) at (%.1f, %.1f, %.1f) heading for (%.1f, %.1f, %.1f)", core->entity_id,
           core->KindName(), start.position.x, start.position.y, start.position.z,
           destination != nullptr ? destination->position.x : start.position.x,
           destination != nullptr ? destination->position.y : start.position.y,
           destination != nullptr ? destination->position.z : start.position.z);
  return true;
}

// Start and destination are the same waypoint, so a group member is placed where the core already
// stands. The waypoint is a local: the pointers handed down through SpawnCore are good only until
// this returns.
bool CSpawnManager::SpawnCoreInPlace(CCore* core) {
  if (core == nullptr) return false;
  CWaypoint here;
  here.position = core->GetPosition();
  here.direction = core->GetFlatFacing();
  here.name_hash = kSpawnStartName;
  return SpawnCore(core, here, &here, false, false);
}

void CSpawnManager::SpawnStartCores() {
  TraceCall("CSpawnManager::SpawnStartCores");
  uint32_t kinds[4] = {0, 0, 0, 0};
  for (CCore* core : level_cores) {
    // The tally covers all the level's cores, spawned or not. A control kind above 3 is counted in
    // slot 0, which the log line leaves out.
    ++kinds[core->control_kind <= 3 ? core->control_kind : 0];
    if (IsQueuedForDespawn(core)) continue;
    if ((core->control_kind == kCoreControlCivilian || core->control_kind == kCoreControlSoldier) &&
        core->placed_at_start != 0)
      SpawnCoreInPlace(core);
  }
  LOG_INFO(logcat::kWorld, "cores: %u civilians, %u soldiers, %u vehicles (%u records refused); %u units created at the start",
           kinds[1], kinds[2], kinds[3], refused_records, units_created);
}

// Both despawn calls ask this before they add a core, which keeps a core in at most one queue and
// at most once.
bool CSpawnManager::IsQueuedForDespawn(const CCore* core) const {
  return Contains(despawn_now, core) || Contains(despawn_delayed, core);
}

// Only queues the core; the unit stays in the live list until UpdateDespawns releases it. The
// early return for a queued core also keeps the encounter's refund to one per despawn.
void CSpawnManager::DespawnCore(CCore* core) {
  TraceCall("CSpawnManager::DespawnCore");
  if (core == nullptr || core->GetAIActor() == nullptr || IsQueuedForDespawn(core)) return;
  despawn_now.push_back(core);
  if (CGroupMemberScript* member = core->GetGroupMemberScript()) member->MarkDespawned();
  if (core->GetAIActor()->AsSoldier() != nullptr) {
    if (CEntityScript* script = core->GetScriptAnyKind()) CScriptManager::Get().CancelEntriesFor(script);
    HandlePlayerUnitLost(core, true);
    CUnitRoster::Get().RemoveUnit(core);
  }
  if (core->control_kind == kCoreControlSoldier) {
    if (CSpawnEncounter* encounter = FindEncounter(core->spawning_encounter)) encounter->RefundSpawn();
  }
  LOG_INFO(logcat::kWorld, "despawn queued: core %08X", core->entity_id);
}

// Unlike DespawnCore this neither marks the group member despawned nor refunds the encounter.
void CSpawnManager::DespawnCoreDelayed(CCore* core, bool delayed) {
  TraceCall("CSpawnManager::DespawnCoreDelayed");
  if (core == nullptr || core->GetAIActor() == nullptr) return;
  if (!IsQueuedForDespawn(core)) {
    despawn_delayed.push_back(core);
    if (core->GetAIActor()->AsSoldier() != nullptr) {
      // Without the delay the timer starts at zero, so the next UpdateDespawns may release him as
      // soon as his actions are done.
      core->spawn_timer = delayed ? death_delay : 0.0f;
      if (CEntityScript* script = core->GetScriptAnyKind()) CScriptManager::Get().CancelEntriesFor(script);
      HandlePlayerUnitLost(core, false);
      CUnitRoster::Get().RemoveUnit(core);
    }
    LOG_INFO(logcat::kWorld, "lost: core %08X leaves in %.1f s", core->entity_id, core->spawn_timer);
  }
  // Stands outside the queue test on purpose of order: a soldier already waiting in either queue
  // still has his loss passed to the roster.
  Roster().RecordLoss(core);
}

// Releases the units whose wait is over, first the immediate queue, then the delayed one. Both
// loops hold an iterator into the queue, so nothing called inside them may add to that queue.
void CSpawnManager::UpdateDespawns(float step_seconds) {
  TraceCall("CSpawnManager::UpdateDespawns");
  for (auto it = despawn_now.begin(); it != despawn_now.end();) {
    CCore* core = *it;
    if (StillActing(core->GetAIActor())) {
      ++it;
      continue;
    }
    // The live list and the contact tracker let go of the unit first, while the core still has it
    // to look up.
    RemoveActor(live_actors, core->GetAIActor());
    CContactTracker::Get().RemoveUnit(core);
    core->DespawnUnit();
    LOG_INFO(logcat::kWorld, "despawned: core %08X", core->entity_id);
    it = despawn_now.erase(it);
  }
  for (auto it = despawn_delayed.begin(); it != despawn_delayed.end();) {
    CCore* core = *it;
    // With a timer of 2.0 and steps of 0.5 the values run 1.5, 1.0, 0.5, 0.0, and the fourth
    // update is the first that can release the core.
    core->spawn_timer = core->spawn_timer - step_seconds;
    CAIActor* actor = core->GetAIActor();
    if (actor != nullptr && actor->AsSoldier() != nullptr) {
      // He is hidden at the first update in the queue, not when the timer ends; the flag test
      // saves hiding him again at each step.
      if (CHuman* human = core->GetHuman(); human != nullptr && (human->flags & VornObject::kFlagHidden) == 0)
        human->SetHidden(true);
    }
    // The timer is tested first, so his actions are not asked to stop until it has run out. After
    // that he may wait further updates for them to finish.
    if (core->spawn_timer > 0.0f || StillActing(actor)) {
      ++it;
      continue;
    }
    ++core->despawn_count;
    RemoveActor(live_actors, actor);
    CContactTracker::Get().RemoveUnit(core);
    core->DespawnUnit();
    LOG_INFO(logcat::kWorld, "released: lost core %08X", core->entity_id);
    it = despawn_delayed.erase(it);
  }
}

// Works in two passes: the first gathers the cores that may go and the highest encounter priority
// among live units, the second sends away up to `count` cores of encounters with that priority.
void CSpawnManager::CullSurplus(int count) {
  TraceCall("CSpawnManager::CullSurplus");
  std::vector<std::pair<CCore*, CSpawnEncounter*>> candidates;
  int32_t highest = 0;
  for (CAIActor* actor : live_actors) {
    CCore* core = FindCoreOfActor(actor);
    if (core == nullptr || core->spawn_state != kCoreInWorld) continue;
    CSpawnEncounter* encounter = FindEncounter(core->spawning_encounter);
    if (encounter == nullptr) continue;
    // Taken before the member tests below, so an encounter can set the highest priority even when
    // none of its own cores may go.
    highest = std::max(highest, encounter->priority);
    CGroupMemberScript* member = core->GetGroupMemberScript();
    if (member == nullptr || member->IsDespawned()) continue;
    // The encounter must keep its minimum without this core: with a spawned weight of 10 and a
    // core weight of 2, a minimum of 8 lets him go and a minimum of 9 keeps him.
    if (encounter->SpawnedWeight() - core->spawn_weight >= encounter->min_value) candidates.emplace_back(core, encounter);
  }
  // Since the search starts at 0, encounters with priority 0 or less never lose units here.
  if (highest <= 0) return;
  for (auto& [core, encounter] : candidates) {
    if (count <= 0) break;
    // Needs no null test, as the first pass kept only cores with a member script. Those already
    // leaving are passed over without using up the count.
    CGroupMemberScript* member = core->GetGroupMemberScript();
    if (encounter->priority < highest || member->IsLeaving()) continue;
    LOG_INFO(logcat::kWorld, "cull: core %08X of encounter %08X sent away", core->entity_id, encounter->name);
    member->SendToDespawn(core);
    --count;
  }
}

// Goes through DespawnCore, so the soldiers are only queued here and leave in later UpdateDespawns
// calls.
void CSpawnManager::DespawnLevelSoldiers() {
  for (CCore* core : level_cores)
    if (core->GetAIActor() != nullptr && core->GetAIActor()->AsSoldier() != nullptr) DespawnCore(core);
}

void SwapIntoPlace(CCore* lost_core, CCore* replacement) {
  if (lost_core == nullptr || replacement == nullptr) return;
  replacement->CopyIdentityFrom(*lost_core);
  // The team record is read from the lost soldier, so the replacement has to join before he leaves
  // it.
  replacement->JoinTeamRecord(lost_core->team_record);
  lost_core->LeaveTeamRecord();
  // The replacement is commanded by whoever commanded the lost soldier.
  CPlayerManager::Get().RefreshAll();
}
