// The roster's units: the soldiers and vehicles each player commands, taken
// from the groups of the player's faction slots, and the radar's units, every
// unit of the faction the radar shows. Units are held by their entity ids
// and found again at use.
#include <algorithm>
#include <vector>

#include "core/debug/log.h"
#include "hud/hud_services.h"
#include "rules/faction_manager.h"
#include "script/npc/group_manager.h"
#include "shell/shell_services.h"
#include "world/core.h"
#include "world/world_services.h"

namespace {

// Whether the group lists the core among its member units.
bool GroupHolds(const CGroupManager::Group* group, const CCore* core) {
  return group != nullptr && std::find(group->units.begin(), group->units.end(), core) != group->units.end();
}

}  // namespace

// Replaces this player's unit list with the members of the groups in its slots, marking each found
// core with player_id and passing each listed member to the HUD. The old ids go first, so an
// unknown faction leaves the list empty.
void CPlayerRecord::RebuildUnits(bool local_player) {
  unit_ids.clear();
  CFaction* faction = CFactionManager::Get().FindFaction(this->faction);
  if (faction == nullptr) return;
  const CGroupManager& groups = CGroupManager::Get();
  const CGroupManager::Group* fire_teams[4] = {};
  // FindGroup may give null here. GroupHolds answers false for null, so an unfound fire team
  // matches nobody.
  for (int i = 0; i < 4; ++i) fire_teams[i] = groups.FindGroup(faction->fire_teams[i]);
  for (CFactionSlot* slot : slots) {
    for (uint32_t group_hash : slot->groups) {
      const CGroupManager::Group* group = groups.FindGroup(group_hash);
      if (group == nullptr) continue;
      for (const CCore* member : group->units) {
        // With squad_interface set, a slot group's member counts only if one of the four fire
        // teams also holds it. With none of the four found, the list stays empty.
        if (faction->squad_interface != 0 &&
            std::none_of(std::begin(fire_teams), std::end(fire_teams),
                         [member](const CGroupManager::Group* team) { return GroupHolds(team, member); }))
          continue;
        // The group gives const members, so the writable core is looked up by entity id. If the
        // lookup fails, the id is still listed but no owner is written.
        if (CCore* core = CSpawnManager::Get().FindCore(member->entity_id)) core->player_id = player_id;
        unit_ids.push_back(member->entity_id);
        AddPlayerUnitToHUD(member, local_player, 0);
      }
    }
  }
}

// Refills radar_unit_ids from the slots of radar_faction; the slots themselves are left unchanged.
// Unlike RebuildUnits it applies no fire-team filter and sets no owner.
void CPlayerManager::ReleaseSlots() {
  radar_unit_ids.clear();
  CFaction* faction = CFactionManager::Get().FindFaction(radar_faction);
  if (faction == nullptr) return;
  const CGroupManager& groups = CGroupManager::Get();
  for (uint32_t slot_name : faction->slot_names) {
    CFactionSlot* slot = CFactionManager::Get().FindSlot(slot_name);
    if (slot == nullptr) continue;
    for (uint32_t group_hash : slot->groups)
      if (const CGroupManager::Group* group = groups.FindGroup(group_hash))
        for (const CCore* member : group->units) radar_unit_ids.push_back(member->entity_id);
  }
}

void CPlayerManager::RefreshAll() {
  const CPlayerRecord* local = GetLocalPlayer();
  size_t units = 0;
  for (CPlayerRecord* record : records) {
    // An inactive record is skipped entirely, so its unit_ids keep their earlier contents.
    if (record->active == 0) continue;
    record->RebuildUnits(record == local);
    units += record->unit_ids.size();
  }
  ReleaseSlots();
  LOG_INFO("shell", "roster units: %zu for %zu player(s), %zu on the radar", units, records.size(),
           radar_unit_ids.size());
}

void CPlayerManager::SetRadarFaction(uint32_t faction) {
  radar_faction = faction;
  ReleaseSlots();
}

const std::vector<uint32_t>& CPlayerManager::GetDisplayedUnits(bool radar_view) const {
  // The result is a reference, so the empty list must outlive the call.
  static const std::vector<uint32_t> kNone;
  if (radar_view) return radar_unit_ids;
  const CPlayerRecord* local = GetLocalPlayer();
  return local != nullptr ? local->unit_ids : kNone;
}
