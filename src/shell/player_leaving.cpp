// A player leaving a running match: the roster's side of the players-left
// game message, applied at the same turn on every console.
#include <algorithm>
#include <string>

#include "core/debug/log.h"
#include "core/locale/format_wide_string.h"
#include "core/locale/localized_text.h"
#include "hud/hud_message_list.h"
#include "rules/faction_manager.h"
#include "rules/score_keeper.h"
#include "script/npc/group_manager.h"
#include "shell/shell_services.h"
#include "world/core.h"
#include "world/world_services.h"

namespace {
// The spawned units of a slot's groups that go back to the spawn manager:
// every one but vehicles, which stay where they are.
int32_t HandBackUnits(const CFactionSlot& slot) {
  int32_t handed = 0;
  for (uint32_t group_id : slot.groups)
    for (const CGroupManager::Group& group : CGroupManager::Get().groups) {
      if (group.name_hash != group_id) continue;
      for (const CCore* unit : group.units) {
        if (unit == nullptr || unit->GetSpawnState() != CCore::kSpawned) continue;
        if (unit->control_kind == kCoreControlVehicle) continue;
        CSpawnManager::Get().AddCoreWithDelay(unit, 0);
        ++handed;
      }
    }
  return handed;
}
}  // namespace

// An id without a record is logged and changes nothing. Otherwise the record stays in the roster,
// only inactive and with its slots still listed; the log and the end-of-match test below read it
// after that.
void CPlayerManager::OnPlayerLeft(uint32_t player_id) {
  CPlayerRecord* record = FindPlayerById(static_cast<int32_t>(player_id));
  if (record == nullptr) {
    LOG_INFO("shell", "player %u left the game (not in the roster)", player_id);
    return;
  }
  // Comes before DistributeFreeSlots and ShouldEndMatchOnLeave: IsSlotCommanded skips inactive
  // records, so clearing this is what frees the player's slots, and the match test then counts
  // only those who remain.
  record->active = 0;
  int32_t handed = 0;
  for (const CFactionSlot* slot : record->slots)
    if (slot != nullptr && slot->required == 0) handed += HandBackUnits(*slot);
  if (automatic_slots != 0) DistributeFreeSlots();

  char16_t text[257] = {};
  const char16_t* arguments[1] = {record->name};
  FormatWideString(text, 257, GetLocalizedTextByName("code.mp.leftgame"), arguments, 1);
  PostHUDTextMessage(MessageTicker(), text);

  std::string name;
  // The log takes a narrow string, so a character of 0x80 or above becomes a question mark, as
  // 0x00E9 does.
  for (const char16_t* c = record->name; *c != 0; ++c) name.push_back(*c < 0x80 ? static_cast<char>(*c) : '?');
  LOG_INFO("shell", "player %u left the game (%s): %d unit(s) handed back", player_id, name.c_str(), handed);
  // The leaver's list still holds its slots, so a slot found both there and in an active record's
  // list is logged as passing to that player.
  for (const CPlayerRecord* other : records) {
    if (other == record || other->active == 0) continue;
    for (const CFactionSlot* slot : other->slots)
      if (slot != nullptr && std::find(record->slots.begin(), record->slots.end(), slot) != record->slots.end())
        LOG_INFO("shell", "  slot %08X goes to player %d", slot->name, other->player_id);
  }

  CScoreKeeper& score = CScoreKeeper::Get();
  // Once aborted[1] is set, a later leaver neither sets the pair nor logs the end again.
  if (score.aborted[1] == 0 && ShouldEndMatchOnLeave(record)) {
    score.aborted[0] = 1;
    score.aborted[1] = 1;
    LOG_INFO("shell", "the match ends: player %u left", player_id);
  }
}
