// The spawn manager's side of the encounters: creation in priority order,
// members and slots at the level start, activation, the frame pass that
// queues at most one core, the spawn queue and the direct spawns.
#include <algorithm>

#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "rules/faction_manager.h"
#include "script/manual_trigger.h"
#include "script/npc/group_manager.h"
#include "script/npc/group_member_script.h"
#include "script/script_manager.h"
#include "script/waypoint_path.h"
#include "world/core.h"
#include "world/spawn_encounter.h"
#include "world/spawn_node.h"
#include "world/world_services.h"

CSpawnEncounter* CSpawnManager::NewEncounter(int32_t priority) {
  auto* encounter = new CSpawnEncounter;
  encounter->priority = priority;
  // Inserting before the first greater priority keeps the list ascending, with equal priorities in
  // order of creation: a new 2 goes between 1 and 3, a new 3 behind an existing 3.
  // UpdateEncounters walks the list in this order, so the lowest number gets the first chance at
  // the frame's single spawn.
  auto at = std::find_if(encounters.begin(), encounters.end(),
                         [&](const CSpawnEncounter* e) { return e->priority > priority; });
  encounters.insert(at, encounter);
  return encounter;
}

// The new encounter is not yet activated and has no members or slot; FillEncounterMembers,
// AssignEncounterSlots and ActivateEncounter supply these, in that order. Its timer starts at 0,
// so the first spawn does not wait for the delay.
CSpawnEncounter* CSpawnManager::CreateEncounter(const CSpawnEncounterParams& p) {
  TraceCall("CSpawnManager::CreateEncounter");
  CSpawnEncounter* e = NewEncounter(p.priority);
  e->name = p.name;
  e->group = p.group;
  e->infinite = p.infinite;
  e->max_value = p.max_value;
  e->min_value = p.min_value;
  e->delay = p.delay;
  e->auto_spawn_off = p.auto_spawn_off;
  e->area_trigger_name = p.area_trigger_name;
  e->SetPool(p.pool);
  e->pool_empty_trigger = p.pool_empty_trigger;
  e->nodes = p.nodes;
  for (uint32_t node_name : e->nodes)
    if (CSpawnNode* node = FindSpawnNode(node_name)) node->in_use = true;
  LOG_INFO(logcat::kWorld, "encounter %08X: group %08X, priority %d, weight %d to %d, pool %d, delay %.1f, %zu nodes", e->name,
           e->group, e->priority, e->min_value, e->max_value, e->pool, e->delay, e->nodes.size());
  return e;
}

void CSpawnManager::FillEncounterMembers() {
  TraceCall("CSpawnManager::FillEncounterMembers");
  const CGroupManager& groups = CGroupManager::Get();
  for (CSpawnEncounter* encounter : encounters) {
    const CGroupManager::Group* group = groups.FindGroup(encounter->group);
    if (group == nullptr) continue;
    // Cleared first, so that a repeated call does not list members twice. An encounter whose group
    // is not found keeps the members it had.
    encounter->members.clear();
    for (uint32_t member : group->members)
      if (CCore* core = FindCore(member)) encounter->members.push_back(core);
  }
}

void CSpawnManager::AssignEncounterSlots() {
  TraceCall("CSpawnManager::AssignEncounterSlots");
  for (CSpawnEncounter* encounter : encounters) {
    if (encounter->members.empty()) continue;
    // The first member's slot stands for the whole encounter, so the members must be filled in
    // before this runs. Without a slot, spawns cost no tickets.
    if (CFactionSlot* slot = CFactionManager::Get().FindSlotOfUnit(encounter->members.front())) encounter->slot = slot;
  }
}

void CSpawnManager::ActivatePendingEncounters() {
  TraceCall("CSpawnManager::ActivatePendingEncounters");
  for (uint32_t name : to_activate) ActivateEncounter(name);
}

void CSpawnManager::ApplyInitialNodeOwners() {
  TraceCall("CSpawnManager::ApplyInitialNodeOwners");
  for (const InitialNodeOwner& pair : initial_owners) {
    CSpawnNode* node = FindSpawnNode(pair.node);
    if (node == nullptr) continue;
    node->owner_faction = pair.owner;
    LOG_INFO(logcat::kWorld, "node %08X: initial owner %08X", pair.node, pair.owner);
  }
}

void CSpawnManager::ActivateEncounter(uint32_t name) {
  CSpawnEncounter* e = FindEncounter(name);
  if (e == nullptr) return;
  e->activated = true;
  if (e->area_trigger_name == kNoAreaTrigger) {
    e->switched_on = true;
    e->trigger_driven = false;
  } else {
    if (e->area_trigger.IsEmpty()) e->area_trigger = CScriptManager::Get().GetTrigger(e->area_trigger_name);
    e->trigger_driven = true;
    // A trigger that holds already switches the encounter on here, without waiting for the next
    // frame pass. While the trigger handle is empty, UpdateEncounters leaves switched_on as it is.
    if (!e->area_trigger.IsEmpty() && e->area_trigger.IsTrue()) e->SwitchOn();
  }
  LOG_INFO(logcat::kWorld, "encounter %08X activated%s", name, e->trigger_driven ? " (by its area trigger)" : "");
}

void CSpawnManager::DeactivateEncounter(uint32_t name) {
  CSpawnEncounter* e = FindEncounter(name);
  if (e == nullptr) return;
  e->activated = false;
  // Queued cores have not entered play, so they are taken back with a refund; those already live
  // are sent to despawn below, provided they have a group member script.
  ReleaseQueued(name);
  for (CAIActor* actor : live_actors) {
    CCore* core = FindCoreOfActor(actor);
    if (core == nullptr || core->spawning_encounter != name) continue;
    if (CGroupMemberScript* member = core->GetGroupMemberScript()) member->SendToDespawn(core);
  }
  LOG_INFO(logcat::kWorld, "encounter %08X deactivated", name);
}

void CSpawnManager::ReleaseQueued(uint32_t name) {
  for (auto it = spawn_queue.begin(); it != spawn_queue.end();) {
    CCore* core = *it;
    if (core->spawning_encounter != name) {
      ++it;
      continue;
    }
    if (CSpawnEncounter* e = FindEncounter(name)) e->RefundSpawn();
    core->spawn_state = kCoreIdle;
    it = spawn_queue.erase(it);
  }
}

// While this is false, UpdateEncounters queues cores only for encounters below their least weight.
bool CSpawnManager::AllEncountersDone(int mode) const {
  const auto limit = static_cast<int32_t>(live_limit);
  for (const CSpawnEncounter* e : encounters)
    if (e->CanSpawn(mode) && e->SpawnedWeight() < e->min_value && !e->CollectCandidates(limit).empty()) return false;
  return true;
}

void CSpawnManager::QueueCore(CCore* core) {
  spawn_queue.push_back(core);
  core->spawn_timer = core->spawn_delay;
  core->spawn_state = kCoreQueued;
}

// The core's own node comes first, together with its path_index. If that node is held or refuses
// the core, or the core asks for a random one, the encounter's nodes are drawn from with index -1,
// unless own_node_only forbids it.
CSpawnNode* CSpawnManager::PickNodeForCore(CCore* core, const CSpawnEncounter* encounter, int* index) const {
  if (index != nullptr) *index = core->path_index;
  if (core->spawn_node != kCoreRandomNode) {
    CSpawnNode* own = FindSpawnNode(core->spawn_node);
    if (own != nullptr && own->state == 0 && own->AcceptsFaction(core)) return own;
  }
  if (core->own_node_only != 0) return nullptr;
  if (index != nullptr) *index = -1;
  return encounter != nullptr ? encounter->PickNode(core) : nullptr;
}

void CSpawnManager::UpdateEncounters(float step_seconds, int mode) {
  TraceCall("CSpawnManager::UpdateEncounters");
  const bool done = AllEncountersDone(mode);
  // Taken once for the whole pass; cores waiting in the queue are set against it separately for
  // each encounter below.
  const float free = live_limit - CountLiveScripted();
  bool queued = false;
  for (CSpawnEncounter* e : encounters) {
    e->timer = e->timer - step_seconds;
    // The area trigger switches an activated encounter on while it holds.
    if (e->activated && e->trigger_driven && !e->area_trigger.IsEmpty()) {
      if (e->area_trigger.IsTrue()) {
        if (!e->switched_on) LOG_INFO(logcat::kWorld, "encounter %08X switched on", e->name);
        e->SwitchOn();
      } else {
        if (e->switched_on) LOG_INFO(logcat::kWorld, "encounter %08X switched off", e->name);
        e->SwitchOff();
      }
    }
    // Set for each encounter on each pass, before any spawn of this pass. A pool emptied below
    // therefore shows in the trigger one pass later, and a refund clears it again.
    if (e->pool_empty_trigger != 0) CManualTrigger::SetByName(e->pool_empty_trigger, e->pool == 0, 0);
    // Once a core is queued, the remaining encounters still get their timers and triggers updated,
    // but no spawn.
    if (queued || !e->CanSpawn(mode)) continue;
    const int32_t w = e->SpawnedWeight();
    const bool room = free > CountQueuedScripted();
    // Below the least weight an encounter may queue regardless of the live limit; from there up to
    // the most it needs room and all encounters done. With 4 to 10, a weight of 3 passes at once,
    // while 6 waits for both conditions and 10 is refused.
    if (!(w < e->min_value || (w < e->max_value && room && done))) continue;
    CCore* core = e->PickCandidate(w);
    if (core == nullptr) continue;
    // This only checks that a node exists now. It is not reserved, and ProcessSpawnQueue picks
    // again when the core's timer runs out. Without a node, the next encounter gets its chance.
    if (PickNodeForCore(core, e, nullptr) == nullptr) continue;
    QueueCore(core);
    // Stores the encounter's name in the core, by which ProcessSpawnQueue and ReleaseQueued find
    // the encounter again.
    e->ConsumeSpawn(core);
    queued = true;
    LOG_INFO(logcat::kWorld, "queued: core %08X of encounter %08X in %.1f s, pool left %d", core->entity_id, e->name,
             core->spawn_timer, e->pool);
  }
}

void CSpawnManager::ProcessSpawnQueue(float step_seconds) {
  TraceCall("CSpawnManager::ProcessSpawnQueue");
  for (size_t i = 0; i < spawn_queue.size();) {
    // Read again for each core, since a spawn earlier in this loop can use up places.
    const float free = FreePlaces();
    if (free <= 0.0f) return;
    CCore* core = spawn_queue[i];
    // The timer below runs only while a whole place is free: a core with 2 s left still has 2 s
    // left after any time spent at the limit.
    if (free < 1.0f) {
      ++i;
      continue;
    }
    core->spawn_timer = core->spawn_timer - step_seconds;
    if (core->spawn_timer > 0.0f) {
      ++i;
      continue;
    }
    CSpawnEncounter* e = FindEncounter(core->spawning_encounter);
    if (e == nullptr) return;
    int index = -1;
    CSpawnNode* node = PickNodeForCore(core, e, &index);
    // The next core moves into position i, so i is not advanced on the paths below.
    spawn_queue.erase(spawn_queue.begin() + static_cast<std::ptrdiff_t>(i));
    if (node == nullptr || node->FirstWaypoint() == nullptr) {
      // Idle again, the core can be drawn anew as a candidate; the pool and a ticket are given
      // back.
      core->spawn_state = kCoreIdle;
      e->RefundSpawn();
      LOG_INFO(logcat::kWorld, "spawn given back: core %08X found no node", core->entity_id);
      continue;
    }
    const CWaypoint* point = node->PickFreePathPoint(core, index);
    if (SpawnCore(core, *node->FirstWaypoint(), point, false, false))
      LOG_INFO(logcat::kWorld, "spawned: core %08X at node %08X, point %d, pool left %d", core->entity_id, node->name_hash,
               point != nullptr ? static_cast<int>(point - node->path->waypoints.data()) : -1, e->pool);
  }
}

// Spawns a given core at a given node at once, bypassing the queue, its spawn delay and its check
// for free places. A null sender_slots skips the slot test; otherwise the encounter must have a
// slot whose name is in the list.
bool CSpawnManager::SpawnFromEncounterAt(CCore* core, CSpawnEncounter* e, CSpawnNode* node, int index,
                                         const std::vector<uint32_t>* sender_slots) {
  TraceCall("CSpawnManager::SpawnFromEncounterAt");
  if (core == nullptr || e == nullptr || node == nullptr) return false;
  const std::vector<CCore*> candidates = e->CollectCandidates();
  const bool candidate = std::find(candidates.begin(), candidates.end(), core) != candidates.end();
  const bool slot_ok = sender_slots == nullptr ||
                       (e->slot != nullptr && std::find(sender_slots->begin(), sender_slots->end(), e->slot->name) !=
                                                  sender_slots->end());
  // Requests that do not fit the encounter are logged as refused. Conditions that can pass with
  // time, such as a held node or a running timer, return false silently further down.
  if (!candidate || !e->ListsNode(node->name_hash) || !slot_ok) {
    LOG_WARN(logcat::kWorld, "spawn request refused: core %08X, encounter %08X, node %08X (%s)", core->entity_id, e->name,
             node->name_hash,
             !candidate ? "not a candidate of the encounter"
                        : (!slot_ok ? "the encounter's slot is not the sender's" : "not a node of the encounter"));
    return false;
  }
  // IsReady is asked rather than CanSpawn, so an AutoSpawnOff encounter can still spawn through
  // here.
  if (node->state != 0 || node->FirstWaypoint() == nullptr || core->spawn_state != kCoreIdle || !e->IsReady() ||
      !node->AcceptsFaction(core))
    return false;
  SpawnCore(core, *node->FirstWaypoint(), node->PickFreePathPoint(core, index), false, true);
  e->ConsumeSpawn(core);
  return true;
}

bool CSpawnManager::RequestSpawn(CSpawnEncounter* e, int index) {
  TraceCall("CSpawnManager::RequestSpawn");
  if (e == nullptr) return false;
  CCore* core = e->PickCandidate(e->SpawnedWeight());
  if (core == nullptr) return false;
  // Drawn from the encounter's list alone; the core's own spawn_node and own_node_only, which
  // PickNodeForCore honours, play no part here.
  CSpawnNode* node = e->PickNode(core);
  // Readiness is tested after both draws, so a request refused by the timer or tickets has still
  // advanced the scripts' generator.
  if (node == nullptr || node->FirstWaypoint() == nullptr || !node->AcceptsFaction(core) || !e->IsReady()) return false;
  SpawnCore(core, *node->FirstWaypoint(), node->PickFreePathPoint(core, index), false, true);
  e->ConsumeSpawn(core);
  return true;
}
