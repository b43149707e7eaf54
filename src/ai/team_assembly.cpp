// The AI manager's team assembly: creating a fire team with its two buddy
// teams in a squad, putting soldiers into teams by name with the rules that
// give them their fire-team slots, and destroying a team with its buddy
// teams once its last member is gone.
#include <cmath>
#include <cstdio>
#include <vector>

#include "ai/actor_handle.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_squad.h"
#include "ai/ai_team.h"
#include "ai/ai_stream.h"
#include "ai/ai_tuning.h"
#include "core/serial/bit_stream.h"
#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "world/ammo_pool.h"
#include "world/core.h"
#include "world/game_object.h"

namespace {

constexpr uint32_t kDefaultSquad = CrcStringConst("DEFAULT");
constexpr uint32_t kAssemblyNullBuddyTeam = CrcStringConst("NULLBuddyTeam");

// The slot a script gives a unit it controls (control kind 2), else the
// soldier's own fire-team slot.
int32_t SlotForRenumbering(const CAISoldier* soldier) {
  const auto* core = dynamic_cast<const CSoldierCore*>(soldier->core);
  if (core != nullptr && core->control_kind == kCoreControlSoldier) return static_cast<int32_t>(core->team_slot);
  return soldier->fire_team_slot;
}

// Renumbers the whole team with the soldier at its wanted slot: for the
// slots 4, 3, 2, 1 every unit holding it (in collection order), then the
// new soldier at its wanted slot; the list takes 4, 3, 2, 1, 4, ... in turn.
// Slots 0 and 5 keep theirs.
void RenumberWithNewcomer(CAITeam* team, CAISoldier* soldier) {
  int32_t wanted = SlotForRenumbering(soldier);
  if (wanted < 1) wanted = 1;
  if (wanted > 5) wanted = 5;
  CList<CGameObject*> units;
  team->CollectSoldierUnits(units, false);
  std::vector<CAISoldier*> order;
  for (int32_t v = 4; v >= 1; --v) {
    for (CGameObject* unit : units) {
      CAISoldier* member = GetUnitAISoldier(unit);
      if (member != nullptr && member != soldier && SlotForRenumbering(member) == v) order.push_back(member);
    }
    if (v == wanted) order.push_back(soldier);
  }
  units.Clear();
  int32_t next = 4;
  for (CAISoldier* member : order) {
    member->fire_team_slot = next;
    next = next == 1 ? 4 : next - 1;
  }
}

// Makes room at the soldier's slot: the members holding the slot and the
// ones below it, down to the first free slot, each move down one.
void ShiftSlotsBelow(CAITeam* team, const CAISoldier* soldier) {
  std::vector<CAISoldier*> moved;
  for (int32_t s = soldier->fire_team_slot; s > 0; --s) {
    CAISoldier* member = team->FindMemberBySlot(s, false);
    if (member == nullptr) break;
    moved.push_back(member);
  }
  for (CAISoldier* member : moved) --member->fire_team_slot;
}

void LogTeamAssembled(CAITeam* team) {
  char slots[64] = {};
  int at = 0;
  CList<CGameObject*> units;
  team->CollectSoldierUnits(units, false);
  for (CGameObject* unit : units) {
    const CAISoldier* member = GetUnitAISoldier(unit);
    if (member == nullptr || at > 56) continue;
    at += std::snprintf(slots + at, sizeof(slots) - static_cast<size_t>(at), "%s%d", at == 0 ? "" : ",",
                        member->fire_team_slot);
  }
  units.Clear();
  const CAISoldier* leader = team->GetLeaderSoldier();
  LOG_DEBUG("ai", "AI team %08X assembled: handle 0x%08X, slots [%s], leader slot %d, buddy teams 0x%08X 0x%08X",
            team->name_hash, CActorHandle::FromActor(team), slots, leader != nullptr ? leader->fire_team_slot : -1,
            CActorHandle::FromActor(team->buddy_teams[0]), CActorHandle::FromActor(team->buddy_teams[1]));
}

}  // namespace

CAITeam* CAIManager::CreateTeam(uint32_t side, uint32_t team_name, uint32_t first_buddy_name,
                                uint32_t second_buddy_name, CAISquad* squad) {
  const bool team_was_there = team_table.FindHandleByName(team_name) != 0;
  const uint32_t team_handle = team_table.GetOrCreateTeam(team_name);
  CAITeam* team = CActorHandle::Resolve(team_handle);
  if (team == nullptr) return nullptr;
  CAIBuddyTeam* buddies[2] = {nullptr, nullptr};
  const uint32_t names[2] = {first_buddy_name, second_buddy_name};
  uint32_t made[2] = {0, 0};
  for (int i = 0; i < 2; ++i) {
    if (names[i] == 0) continue;
    const bool was_there = team_table.FindHandleByName(names[i]) != 0;
    const uint32_t handle = team_table.GetOrCreateBuddyTeam(names[i]);
    buddies[i] = dynamic_cast<CAIBuddyTeam*>(CActorHandle::Resolve(handle));
    if (buddies[i] == nullptr) {
      // A full table: nothing made here stays.
      for (uint32_t made_handle : made)
        if (made_handle != 0) team_table.DeleteTeam(made_handle);
      if (!team_was_there) team_table.DeleteTeam(team_handle);
      LOG_ERROR("ai", "AI team %08X not made: the team table is full", team_name);
      return nullptr;
    }
    if (!was_there) made[i] = handle;
  }
  team->Init(side);
  // A fire team owns a pool of its own from the start, which its buddy
  // teams share.
  if (team->GetAmmoPool() == nullptr) team->SetAmmoPool(NewAmmoPool(), true);
  if (buddies[0] != nullptr && buddies[1] != nullptr) {
    buddies[0]->LinkToFireTeam(team, nullptr);
    buddies[0]->Init(side);
    buddies[1]->LinkToFireTeam(team, nullptr);
    buddies[1]->Init(side);
  }
  team->buddy_teams[0] = buddies[0];
  team->buddy_teams[1] = buddies[1];
  if (squad == nullptr) squad = FindSquadByName(kDefaultSquad);
  if (squad == nullptr) {
    // No squad takes the team: it goes to a "DEFAULT" squad made for it, so
    // that the team is stepped and found like any other.
    squad = CAISquad::New(kDefaultSquad);
    if (squad != nullptr) {
      squad->Init(side);
      squads_.PushBack(squad);
    }
  }
  if (squad != nullptr) {
    for (CAIBuddyTeam* buddy : buddies) {
      if (buddy != nullptr) squad->AddTeamHandle(CActorHandle::FromActor(buddy));
    }
    squad->AddTeamHandle(CActorHandle::FromActor(team));
  }
  return team;
}

void CAIManager::AddSoldierToTeam(CAISoldier* soldier, uint32_t team_name, bool assign_slot, bool shift_slots,
                                  bool with_buddy_teams) {
  if (soldier == nullptr) return;
  CGameObject* unit = soldier->GetUnit();
  if (team_name == 0) {
    if (unit != nullptr && unassigned_.Find(unit) == nullptr) unassigned_.PushFront(unit);
    return;
  }
  const uint32_t first_buddy = with_buddy_teams ? CrcString(team_name, "_BT0") : 0;
  const uint32_t second_buddy = with_buddy_teams ? CrcString(team_name, "_BT1") : 0;
  CAITeam* team = FindTeamByName(team_name);
  if (team != nullptr && unit != nullptr && team->members.Find(unit) != nullptr) {
    soldier->SetTeamHandle(CActorHandle::FromActor(team));
    return;
  }
  if (team == nullptr) {
    const uint32_t faction = unit != nullptr ? unit->faction_hash : 0;
    team = CreateTeam(soldier->side, team_name, first_buddy, second_buddy, FindSquadByName(faction));
    if (team == nullptr) {
      // No team could be made: the soldier is not lost, it stays unassigned.
      if (unit != nullptr && unassigned_.Find(unit) == nullptr) unassigned_.PushFront(unit);
      return;
    }
  }
  if (assign_slot && shift_slots) {
    RenumberWithNewcomer(team, soldier);
  } else if (assign_slot) {
    int32_t lowest = 0;
    for (int32_t s = 1; s <= 4 && lowest == 0; ++s)
      if (team->FindMemberBySlot(s, false) != nullptr) lowest = s;
    soldier->fire_team_slot = lowest == 0 ? 4 : lowest - 1;
  } else if (shift_slots) {
    ShiftSlotsBelow(team, soldier);
  }
  team->AddMember(soldier, soldier->fire_team_slot == 4);
  if (unit != nullptr) RemoveUnassignedUnit(unit);
  if (soldier->fire_team_slot == 5 && unit != nullptr) {
    if (CAISquad* squad = FindSquadByName(unit->faction_hash)) squad->squad_leader = soldier;
  }
  LogTeamAssembled(team);
}

const char* CAIManager::GetTeamLabel(CAITeam* team) const {
  const CAISoldier* leader = team != nullptr ? team->GetLeaderSoldier() : nullptr;
  const CAISquad* squad = team != nullptr ? team->GetSquad() : nullptr;
  if (leader == nullptr || squad == nullptr || squad->squad_leader == nullptr) return nullptr;
  CAITeam* own = leader->GetTeam();
  if (own == nullptr) return nullptr;
  if (own->IsFactionTeam(0)) return "alphateam";
  if (own->IsFactionTeam(1)) return "bravoteam";
  return "charlieteam";
}

void CAIManager::DestroyTeam(CAITeam* team) {
  if (team == nullptr || team->name_hash == kAssemblyNullBuddyTeam) return;
  CAITeam* fire_team = team->GetFireTeam();
  LOG_DEBUG("ai", "AI team %08X destroyed with its buddy teams", fire_team->name_hash);
  for (CAIBuddyTeam* buddy : fire_team->buddy_teams) {
    if (buddy != nullptr && buddy->name_hash != kAssemblyNullBuddyTeam) {
      team_table.DeleteTeam(CActorHandle::FromActor(buddy));
    }
  }
  team_table.DeleteTeam(CActorHandle::FromActor(fire_team));
}

bool CAIManager::SerializeSquads(CBitStream& stream, int pass) {
  if (pass < 2 || pass > 5) return true;
  if (pass % 2 == 0) {
    stream.WriteBits(static_cast<uint32_t>(squads_.Count()), 16);
    for (CAISquad* squad : squads_) {
      stream.WriteBits(squad->name_hash, 32);
      if (!squad->SerializeActor(stream, pass)) return false;
    }
    return true;
  }
  if (StreamBitsLeft(stream) < 16) {
    NoteAILoadFault("the squads");
    return false;
  }
  const uint32_t count = stream.ReadBits(16);
  // A squad takes at least its name hash.
  if (count > 256 || uint64_t{count} * 32 > StreamBitsLeft(stream)) {
    NoteAILoadFault("the squads");
    return false;
  }
  for (uint32_t i = 0; i < count; ++i) {
    if (StreamBitsLeft(stream) < 32) {
      NoteAILoadFault("a squad");
      return false;
    }
    const uint32_t name = stream.ReadBits(32);
    CAISquad* squad = FindSquadByName(name);
    if (squad == nullptr) {
      squad = CAISquad::New(name);
      if (squad == nullptr) {
        NoteAILoadFault("a squad (no memory)");
        return false;
      }
      squads_.PushBack(squad);
    }
    if (!squad->SerializeActor(stream, pass)) return false;
    if (pass == 5) {
      // The teams of the squad's list take it as their squad again.
      for (uint32_t handle : squad->team_handles)
        if (CAITeam* team = CActorHandle::Resolve(handle)) team->SetSquad(squad);
    }
  }
  return true;
}

bool CAIIsPositionOccupied(const Vector3& point, CAITeam* team) {
  const float reach = CAITuning::Get().Float(kAITuningFormationLineFormationSpacing);
  CList<CGameObject*> units;
  CAIManager::Get().CollectSoldierUnits(units);
  bool occupied = false;
  for (CGameObject* unit : units) {
    CAISoldier* soldier = GetUnitAISoldier(unit);
    if (soldier == nullptr || soldier->IsIncapacitated() || (soldier->flag_b & (1u << 9)) != 0) continue;
    if (team != nullptr && soldier->GetTeam() != nullptr && soldier->GetTeam() == team) continue;
    if (AIIsWithinReach(point, soldier->GetPosition(), reach)) {
      occupied = true;
      break;
    }
  }
  units.Clear();
  return occupied;
}
