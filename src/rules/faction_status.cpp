// The status pass of the faction manager and the meaning of the two respawn
// budgets: a slot's tickets and its faction's reserves.
#include <vector>

#include "ai/ai_actor.h"
#include "core/debug/call_trace.h"
#include "rules/faction_manager.h"
#include "script/manual_trigger.h"
#include "script/npc/group_manager.h"
#include "world/core.h"
#include "world/spawn_encounter.h"
#include "world/world_services.h"

namespace {

constexpr uint32_t kVehicleKind = 3;

bool IsUp(const CAIActor* actor) { return actor != nullptr && !actor->IsDead() && !actor->IsDown(); }

// The slot served by a spawn group: the first slot whose groups hold the
// script group the spawn group spawns into.
CFactionSlot* SlotOfSpawnGroup(const CFactionManager& manager, const CSpawnEncounter& group) {
  const uint32_t id = CSpawnManager::Get().ScriptGroupOf(group);
  for (CFactionSlot* slot : manager.Slots())
    if (slot->groups.Find(id) != nullptr) return slot;
  return nullptr;
}

}  // namespace

void CFactionManager::UpdateSlotSpawning(float frame_seconds) {
  TraceCall("CFactionManager::UpdateSlotSpawning");
  status_timer_ -= frame_seconds;
  if (status_timer_ > 0.0f) return;
  // The overshoot is dropped: at most one pass a frame, about one a second.
  status_timer_ = kStatusInterval;
  RunStatusPass();
}

void CFactionManager::RunStatusPass() {
  ++status_passes_;
  // Each slot's flags are worked out first and each trigger is set once, so
  // a latched trigger never sees a value the pass takes back.
  for (CFactionSlot* slot : slots_) {
    slot->cannot_spawn = 1;
    slot->no_unit_alive = 1;
  }
  CSpawnManager& spawn = CSpawnManager::Get();
  std::vector<CSpawnNode*> nodes;
  for (const CSpawnEncounter* group : spawn.encounters) {
    if (group == nullptr) continue;
    nodes.clear();
    const int usable = spawn.GetUsableSpawnNodes(*group, &nodes);
    CFactionSlot* slot = SlotOfSpawnGroup(*this, *group);
    if (slot == nullptr || usable <= 0) continue;
    if (spawn.IsEntryReady(*group) && SlotMaySpawn(slot)) slot->cannot_spawn = 0;
  }
  for (const CCore* core : spawn.cores) {
    const CAIActor* actor = core != nullptr ? core->GetAIActor() : nullptr;
    if (actor == nullptr) continue;
    if (actor->AsSoldier() != nullptr && actor->IsDown()) continue;
    if (core->control_kind == kVehicleKind && actor->IsOutOfAction()) continue;
    if (CFactionSlot* slot = FindSlotOfUnit(core)) slot->no_unit_alive = 0;
  }
  for (const CFactionSlot* slot : slots_) {
    CManualTrigger::SetByName(slot->out_of_tickets_trigger, slot->tickets == 0, 0);
    CManualTrigger::SetByName(slot->cannot_spawn_trigger, slot->cannot_spawn != 0, 0);
  }
  const CGroupManager& groups = CGroupManager::Get();
  for (const CFaction* faction : factions_) {
    bool alive = false;
    if (faction->squad_interface != 0) {
      for (int i = 0; i < kCommandedFireTeams && !alive; ++i) {
        const CGroupManager::Group* group = groups.FindGroup(faction->fire_teams[i]);
        if (group == nullptr) continue;
        for (const CCore* member : group->units)
          if (member != nullptr && IsUp(member->GetAIActor())) alive = true;
      }
    } else {
      for (uint32_t name : faction->slot_names) {
        const CFactionSlot* slot = FindSlot(name);
        if (slot != nullptr && (slot->cannot_spawn == 0 || slot->no_unit_alive == 0)) {
          alive = true;
          break;
        }
      }
    }
    CManualTrigger::SetByName(faction->eliminated_trigger, !alive, 0);
  }
}

bool CFactionManager::SlotMaySpawn(const CFactionSlot* slot) const {
  if (slot == nullptr) return true;
  if (slot->HasTickets()) return true;
  const CFaction* faction = FindFactionOfSlot(slot);
  return faction != nullptr && faction->HasSpawnReserves();
}

void CFactionManager::ChargeSpawn(CFactionSlot* slot) {
  if (slot == nullptr) return;
  CFaction* faction = FindFactionOfSlot(slot);
  if (faction == nullptr) {
    slot->AddTickets(-1);
    return;
  }
  switch (faction->reserves_mode) {
    case kReservesFirst:
      if (faction->GetReserves() > 0)
        faction->AddReserves(-1);
      else
        slot->AddTickets(-1);
      break;
    case kTicketsFirst:
      if (slot->GetTickets() != 0)
        slot->AddTickets(-1);
      else
        faction->AddReserves(-1);
      break;
    default: slot->AddTickets(-1); break;
  }
}

void CFactionManager::RewardKill(uint32_t attacker_faction, uint32_t victim_faction) {
  if (attacker_faction == victim_faction) return;
  CFaction* faction = FindFaction(attacker_faction);
  if (faction != nullptr && faction->reserves_on_kill != 0) faction->AddReserves(1);
}
