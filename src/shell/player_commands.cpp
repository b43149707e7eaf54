// Who commands what during a match: the order gate every console applies to
// the blocks of the turn, read from the roster (its records' slots and the
// live members of those slots' groups), so that a peer's order for a team or
// unit it does not command is dropped alike everywhere.
#include <algorithm>

#include "rules/faction_manager.h"
#include "script/npc/group_manager.h"
#include "shell/shell_services.h"
#include "world/core.h"

namespace {

bool TakesPart(const CPlayerRecord* record) {
  return record != nullptr && record->active != 0 && record->spectator == 0;
}

// Whether a record of the roster holds a faction slot. Without one the
// session began without the lobby's choices and every unit is shared.
bool AnyRecordHoldsASlot(const std::vector<CPlayerRecord*>& records) {
  return std::any_of(records.begin(), records.end(),
                     [](const CPlayerRecord* record) { return !record->slots.empty(); });
}

bool SlotsHoldCore(const CPlayerRecord& record, const CCore* core) {
  const CGroupManager& groups = CGroupManager::Get();
  for (const CFactionSlot* slot : record.slots)
    for (uint32_t group_hash : slot->groups) {
      const CGroupManager::Group* group = groups.FindGroup(group_hash);
      if (group != nullptr && group->ContainsUnit(core)) return true;
    }
  return false;
}

}  // namespace

bool CPlayerManager::PlayerTakesPart(uint32_t player_id) const {
  return TakesPart(FindPlayerById(static_cast<int32_t>(player_id)));
}

bool CPlayerManager::PlayerCommandsCore(uint32_t player_id, const CCore* core) const {
  const CPlayerRecord* record = FindPlayerById(static_cast<int32_t>(player_id));
  if (core == nullptr || !TakesPart(record)) return false;
  if (!AnyRecordHoldsASlot(records)) return true;
  return SlotsHoldCore(*record, core);
}

bool CPlayerManager::PlayerCommandsUnit(uint32_t player_id, const CGameObject* unit) const {
  return PlayerCommandsCore(player_id, CoreOfUnit(unit));
}

bool CPlayerManager::PlayerCommandsTeam(uint32_t player_id, uint32_t team_hash) const {
  const CPlayerRecord* record = FindPlayerById(static_cast<int32_t>(player_id));
  if (!TakesPart(record)) return false;
  if (!AnyRecordHoldsASlot(records)) return true;
  for (const CFactionSlot* slot : record->slots)
    for (uint32_t group_hash : slot->groups)
      if (group_hash == team_hash) return true;
  // A fire team inside a slot's larger group (the squad interface): the
  // player commands it when it commands one of its members.
  const CGroupManager::Group* team = CGroupManager::Get().FindGroup(team_hash);
  if (team == nullptr) return false;
  return std::any_of(team->units.begin(), team->units.end(),
                     [&](const CCore* member) { return SlotsHoldCore(*record, member); });
}
