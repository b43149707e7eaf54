/*
 * Lets level scripts rearrange the match: which slots exist, which groups sit in them, which
 * faction or side a group's units carry, and how many reserves and tickets are left. ReadParam
 * stores names as hashes, and the later steps look up the slot, faction or group when they run.
 * The results live in the shared faction, group and spawn managers, not in the behaviours. Moving
 * a group between slots also refreshes the players and the AI triggers, which has to come after
 * the slot lists have changed.
 */
#include "script/actions/match_slot_behaviours.h"

#include <cstring>
#include <vector>

#include "ai/ai_actor.h"
#include "core/debug/log.h"
#include "hud/hud_services.h"
#include "hud/unit_selection.h"
#include "rules/faction_manager.h"
#include "script/actions/ai_order_trigger.h"
#include "script/manual_trigger.h"
#include "script/npc/group_manager.h"
#include "script/script_callback.h"
#include "script/script_records.h"
#include "shell/shell_services.h"
#include "world/core.h"
#include "world/spawn_node.h"
#include "world/world_services.h"

REGISTER_SCRIPT_DESCRIPTOR(CCreateFaction, "[CCreateFactionDescriptor]")
REGISTER_SCRIPT_DESCRIPTOR(CCreateSlot, "[CCreateSlotDescriptor]")
REGISTER_SCRIPT_DESCRIPTOR(CAddGroupToSlot, "[CAddGroupToSlotDescriptor]")
REGISTER_SCRIPT_DESCRIPTOR(CChangeGroupSlot, "[CChangeGroupSlotDescriptor]")
REGISTER_SCRIPT_DESCRIPTOR(CSlotTaken, "[CSlotTakenDescriptor]")
REGISTER_SCRIPT_DESCRIPTOR(CChangeReserves, "[CChangeReservesDescriptor]")
REGISTER_SCRIPT_DESCRIPTOR(CChangeSlotTicketCount, "[CChangeSlotTicketCountDescriptor]")
REGISTER_SCRIPT_DESCRIPTOR(CSideChange, "[CSideChangeDescriptor]")
SCRIPT_MEMBER_CALLBACK(CCreateFaction, OnStart);
SCRIPT_MEMBER_CALLBACK(CCreateSlot, OnStart);
SCRIPT_MEMBER_CALLBACK(CAddGroupToSlot, OnStart);
SCRIPT_MEMBER_CALLBACK(CChangeReserves, OnStart);
SCRIPT_MEMBER_CALLBACK(CChangeSlotTicketCount, OnStart);

namespace {

// The hash of the literal text a record uses for an empty fire team; OnLoaded turns it into 0.
constexpr uint32_t kNoneName = CrcStringConst("<None>");
// The order matters: the index of a word here is the index into a faction's fire_teams.
constexpr uint32_t kFireTeamWords[4] = {CrcStringConst("alpha"), CrcStringConst("bravo"), CrcStringConst("charlie"),
                                        CrcStringConst("delta")};

// Every member core of the group (none for a name no group has).
template <class Fn>
void ForEachMember(uint32_t group_name, Fn&& fn) {
  CGroupManager::Group* group = CGroupManager::Get().FindGroup(group_name);
  if (group == nullptr) return;
  // Walks a copy of the member list, so fn may add or remove members of the group without
  // invalidating the loop.
  const std::vector<const CCore*> units = group->units;
  for (const CCore* unit : units)
    if (unit != nullptr) fn(const_cast<CCore*>(unit));
}

// A null faction leaves the units as they are, which lets callers pass on the result of a failed
// lookup.
void GiveGroupFaction(uint32_t group_name, const CFaction* faction) {
  if (faction == nullptr) return;
  ForEachMember(group_name, [&](CCore* core) {
    // The faction is held both by the core and by its AI actor's unit, so both are written to keep
    // them in agreement.
    core->SetFaction(faction->name);
    if (CAIActor* actor = core->GetAIActor())
      if (CGameObject* unit = actor->GetUnit()) unit->faction_hash = faction->name;
  });
}

}  // namespace

// A negative count means unlimited, and adding to it keeps it so: -1 plus 10 stays -1. Setting -7
// stores -1, and 5 plus -8 stops at 0. Only a set can turn an unlimited count into a limited one.
int32_t ApplyCountChange(int32_t count, bool set, int32_t value) {
  if (set) return value < 0 ? -1 : value;
  if (count < 0) return -1;
  // Summed in 64 bits because two large 32-bit values could overflow before the clamp sees them.
  const int64_t sum = int64_t{count} + value;
  return sum < 0 ? 0 : sum > INT32_MAX ? INT32_MAX : static_cast<int32_t>(sum);
}

// --- CCreateFaction ------------------------------------------------------------

void CCreateFaction::ReadParam(const char* key, const char* value) {
  CBehavior::ReadParam(key, value);
  static const ParamKey<CCreateFaction> kKeys[] = {
      {"GenericString", ParamKind::kHashList, BEHAVIOUR_PARAM(CCreateFaction, slots_)},
      {"SquadInterface", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CCreateFaction, squad_interface_)},
      {"Alpha", ParamKind::kHash, BEHAVIOUR_PARAM(CCreateFaction, fire_teams_[0])},
      {"Bravo", ParamKind::kHash, BEHAVIOUR_PARAM(CCreateFaction, fire_teams_[1])},
      {"Charlie", ParamKind::kHash, BEHAVIOUR_PARAM(CCreateFaction, fire_teams_[2])},
      {"Delta", ParamKind::kHash, BEHAVIOUR_PARAM(CCreateFaction, fire_teams_[3])},
  };
  ReadParamTable(*this, kKeys, key, value);
}

// Waits until the parameters are in, then makes an explicit none the same as an absent entry, so
// later code has just 0 to test for.
void CCreateFaction::OnLoaded() {
  for (uint32_t& team : fire_teams_)
    if (team == kNoneName) team = 0;
}

// --- CCreateSlot ---------------------------------------------------------------

void CCreateSlot::ReadParam(const char* key, const char* value) {
  CBehavior::ReadParam(key, value);
  static const ParamKey<CCreateSlot> kKeys[] = {
      {"GenericString", ParamKind::kHashList, BEHAVIOUR_PARAM(CCreateSlot, groups_)},
      {"Required", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CCreateSlot, required_)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

void CCreateSlot::OnLoaded() {
  CFactionManager& factions = CFactionManager::Get();
  // A slot that already has this name is kept as it is; the groups and the required flag of this
  // record are not merged into it.
  if (factions.FindSlot(NameHash()) != nullptr) return;
  factions.CreateSlot(NameHash(), groups_, required_ != 0, true, 0, 0, 0);
  LOG_INFO("script", "slot %08X made by its behaviour: %d groups%s", NameHash(), groups_.Count(),
           required_ != 0 ? ", required" : "");
}

// --- CAddGroupToSlot ----------------------------------------------------------

void CAddGroupToSlot::ReadParam(const char* key, const char* value) {
  CBehavior::ReadParam(key, value);
  static const ParamKey<CAddGroupToSlot> kKeys[] = {
      {"Group", ParamKind::kHash, BEHAVIOUR_PARAM(CAddGroupToSlot, group_)},
      {"Slot", ParamKind::kHash, BEHAVIOUR_PARAM(CAddGroupToSlot, slot_)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

// Adds the group without taking it out of other slots, unlike CChangeGroupSlot. If the slot is
// missing or belongs to no faction, the units keep their current faction.
bool CAddGroupToSlot::OnStart() {
  CFactionManager& factions = CFactionManager::Get();
  CFactionSlot* slot = factions.FindSlot(slot_);
  if (slot != nullptr) slot->groups.PushBack(group_);
  GiveGroupFaction(group_, slot != nullptr ? factions.FindFactionOfSlot(slot) : nullptr);
  return false;
}

// --- CChangeGroupSlot ---------------------------------------------------------

void CChangeGroupSlot::ReadParam(const char* key, const char* value) {
  CBehavior::ReadParam(key, value);
  static const ParamKey<CChangeGroupSlot> kKeys[] = {
      {"Add", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CChangeGroupSlot, add_)},
      {"Slot", ParamKind::kHash, BEHAVIOUR_PARAM(CChangeGroupSlot, slot_)},
      {"Group", ParamKind::kHash, BEHAVIOUR_PARAM(CChangeGroupSlot, group_)},
      {"FireTeam", ParamKind::kHash, BEHAVIOUR_PARAM(CChangeGroupSlot, fire_team_)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

// Works the same for on and off: the add_ field alone decides between moving the group into a slot
// and taking it out. Both paths first clear the group's old places, so a move never leaves it
// listed under its former faction's fire team.
void CChangeGroupSlot::Activate(bool) {
  CFactionManager& factions = CFactionManager::Get();
  // Runs before the slot lists and fire teams are cleared, while the group's old membership can
  // still be looked up.
  if (add_ == 0) ForEachMember(group_, [](CCore* core) { HandlePlayerUnitLost(core, true); });
  // Goes through all slots because the record names just the destination, not where the group is
  // now.
  for (CFactionSlot* slot : factions.Slots())
    if (slot != nullptr) slot->groups.Remove(group_);
  for (CFaction* faction : factions.Factions())
    if (faction != nullptr)
      for (uint32_t& team : faction->fire_teams)
        if (team == group_) team = 0;
  if (add_ != 0) {
    CFactionSlot* slot = factions.FindSlot(slot_);
    if (slot != nullptr) slot->groups.PushBack(group_);
    CFaction* faction = slot != nullptr ? factions.FindFactionOfSlot(slot) : nullptr;
    // A word that matches no team leaves the fire teams alone; a match replaces whichever group
    // held that team.
    if (faction != nullptr)
      for (int team = 0; team < kCommandedFireTeams; ++team)
        if (fire_team_ == kFireTeamWords[team]) faction->fire_teams[team] = group_;
    // The members take the new faction before the players are refreshed and the units are added to
    // the HUD.
    GiveGroupFaction(group_, faction);
    CPlayerManager::Get().RefreshAll();
    CGroupManager::Get().AddUnitToGroup(group_);
    ForEachMember(group_, [](CCore* core) { AddPlayerUnitToHUD(core, false, 0); });
  } else {
    // A group taken out keeps its faction; only its slot and fire team entries are gone.
    CPlayerManager::Get().RefreshAll();
  }
  // Comes last on both paths, so the AI triggers see the final slots and factions.
  CCreateAITrigger::RefreshAll();
  LOG_INFO("script", "group %08X %s slot %08X", group_, add_ != 0 ? "moved into" : "taken out of any", slot_);
}

// --- CSlotTaken ---------------------------------------------------------------

void CSlotTaken::ReadParam(const char* key, const char* value) {
  CBehavior::ReadParam(key, value);
  static const ParamKey<CSlotTaken> kKeys[] = {
      {"All", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CSlotTaken, all_)},
      {"SetTrigger", ParamKind::kHash, BEHAVIOUR_PARAM(CSlotTaken, set_trigger_)},
      {"GenericString", ParamKind::kHashList, BEHAVIOUR_PARAM(CSlotTaken, slots_)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

// With all_ at 0 the first commanded slot raises the trigger and ends the search; otherwise a
// single free slot prevents it. For slots free, taken, free, the first mode fires and the second
// does not. An empty list fires only in the second mode. The trigger is never lowered here.
void CSlotTaken::Activate(bool on) {
  CBehavior::Activate(on);
  const CFactionManager& factions = CFactionManager::Get();
  const CPlayerManager& players = CPlayerManager::Get();
  bool all_taken = true;
  for (uint32_t name : slots_) {
    const bool taken = players.IsSlotCommanded(factions.FindSlot(name));
    if (taken && all_ == 0) {
      CManualTrigger::SetByName(set_trigger_, true, 0);
      return;
    }
    if (!taken) all_taken = false;
  }
  if (all_ != 0 && all_taken) CManualTrigger::SetByName(set_trigger_, true, 0);
}

// --- CChangeReserves and CChangeSlotTicketCount -------------------------------

void CChangeReserves::ReadParam(const char* key, const char* value) {
  CBehavior::ReadParam(key, value);
  static const ParamKey<CChangeReserves> kKeys[] = {
      {"Faction", ParamKind::kHash, BEHAVIOUR_PARAM(CChangeReserves, faction_)},
      {"Set", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CChangeReserves, set_)},
      {"Value", ParamKind::kInt, BEHAVIOUR_PARAM(CChangeReserves, value_)},
      {"AttritionAmount", ParamKind::kInt, BEHAVIOUR_PARAM(CChangeReserves, attrition_amount_)},
      {"AttritionDelay", ParamKind::kFloat, BEHAVIOUR_PARAM(CChangeReserves, attrition_delay_)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

// Changes the faction's reserves and the attrition of the spawn nodes that draw on them. A reserve
// of 10 with Value -3 becomes 7, or -1 (unlimited) if Set is given.
bool CChangeReserves::OnStart() {
  CFaction* faction = CFactionManager::Get().FindFaction(faction_);
  if (faction == nullptr) return false;
  const int32_t before = faction->reserves;
  faction->reserves = ApplyCountChange(faction->reserves, set_ != 0, value_);
  for (CSpawnNode* node : CSpawnManager::Get().spawn_nodes) {
    if (node == nullptr || node->reserves_faction != faction_) continue;
    // Overwritten on every matching node even when the record was meant to change the reserves
    // alone, as these fields are copied whether or not their keys were present.
    node->attrition_amount = attrition_amount_;
    node->attrition_delay = attrition_delay_;
    // Restarts the wait at the full new delay, dropping whatever was left of the old one.
    node->attrition_timer = attrition_delay_;
  }
  LOG_INFO("script", "faction %08X reserves %d -> %d", faction_, before, faction->reserves);
  return false;
}

void CChangeSlotTicketCount::ReadParam(const char* key, const char* value) {
  CBehavior::ReadParam(key, value);
  static const ParamKey<CChangeSlotTicketCount> kKeys[] = {
      {"Slot", ParamKind::kHash, BEHAVIOUR_PARAM(CChangeSlotTicketCount, slot_)},
      {"Set", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CChangeSlotTicketCount, set_)},
      {"Value", ParamKind::kInt, BEHAVIOUR_PARAM(CChangeSlotTicketCount, value_)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

// Follows the same rules as the reserves, so an unlimited ticket count ignores additions and a
// limited one cannot fall below 0.
bool CChangeSlotTicketCount::OnStart() {
  CFactionSlot* slot = CFactionManager::Get().FindSlot(slot_);
  if (slot == nullptr) return false;
  const int32_t before = slot->tickets;
  slot->tickets = ApplyCountChange(slot->tickets, set_ != 0, value_);
  LOG_INFO("script", "slot %08X tickets %d -> %d", slot_, before, slot->tickets);
  return false;
}

// --- CSideChange --------------------------------------------------------------

void CSideChange::ReadParam(const char* key, const char* value) {
  CBehavior::ReadParam(key, value);
  if (ParamKeyIs(key, "Side")) {
    // The token reader takes a cursor it can move through writable text, so the value is copied
    // first; the + 1 keeps the terminating null in the copy.
    std::vector<char> line(value, value + std::strlen(value) + 1);
    char* cursor = line.data();
    // Only the low 16 bits are kept: 65537 becomes 1 and -1 becomes 65535.
    side_ = static_cast<uint16_t>(ScriptReadIntToken(cursor));
    return;
  }
  static const ParamKey<CSideChange> kKeys[] = {
      {"Group", ParamKind::kHash, BEHAVIOUR_PARAM(CSideChange, group_)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

// Runs for on and off alike and finishes at once, even if no group has the name. Units that join
// the group later are not changed.
void CSideChange::Activate(bool) {
  ForEachMember(group_, [&](CCore* core) { core->SetSide(side_); });
  LOG_INFO("script", "group %08X to side %u", group_, side_);
  Finish();
}
