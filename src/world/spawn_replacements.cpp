// Replacements: a spare soldier of the level takes the place of a lost one
// in his fire team, from the chapter's replacement lists in single player
// or from the replacement group in a flagged campaign.
#include "app/game_setup.h"
#include "app/profile/campaign_list.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "foundation/profile/campaign_file.h"
#include "rules/faction_manager.h"
#include "rules/score_keeper.h"
#include "script/actions/level_rule_behaviours.h"
#include "script/npc/group_manager.h"
#include "script/waypoint_path.h"
#include "world/core.h"
#include "world/spawn_node.h"
#include "world/spawn_roster.h"
#include "world/world_services.h"

namespace {

// The group that flagged campaigns draw from when the mission has no replacement record for the
// faction.
constexpr uint32_t kReplacementsGroup = CrcStringConst("Replacements");
static_assert(kReplacementsGroup == 0x56638ABBu);

// Name hash `entry` of replacement list `list` of the chapter record (eight
// lists of ten little-endian words in the record's carried bytes).
uint32_t ListEntry(const ChapterRecord& chapter, int list, int entry) {
  // With lists of ten, entry 3 of list 2 is word 23 and starts at byte 92.
  const size_t at = (static_cast<size_t>(list) * kReplacementListLength + static_cast<size_t>(entry)) * 4;
  return uint32_t(chapter.rest[at]) | uint32_t(chapter.rest[at + 1]) << 8 | uint32_t(chapter.rest[at + 2]) << 16 |
         uint32_t(chapter.rest[at + 3]) << 24;
}

const ChapterRecord* CurrentChapter() {
  const CGameSetup* setup = CGameSetup::Get();
  if (setup == nullptr) return nullptr;
  const CampaignEntry* campaign = CCampaignList::Get().FindCampaign(setup->CampaignId());
  return campaign != nullptr ? campaign->FindChapterOfLevel(setup->LevelId()) : nullptr;
}

// Spawns along the given waypoints when both are there. If either is null, the unit spawns at its
// own current position and facing, with that one point as both start and destination.
void SpawnInPlaceOf(CSpawnManager& spawns, CCore* replacement, const CWaypoint* start, const CWaypoint* destination) {
  if (start != nullptr && destination != nullptr) {
    spawns.SpawnCore(replacement, *start, destination, true, false);
    return;
  }
  CWaypoint here;
  here.position = replacement->GetPosition();
  here.direction = replacement->GetFlatFacing();
  here.name_hash = kSpawnStartName;
  spawns.SpawnCore(replacement, here, &here, true, false);
}

}  // namespace

// Maps the lost soldier's team slot to one of the eight lists, counting down: Alpha slots 1 to 4
// give lists 3 to 0, Bravo slots 1 to 4 give 7 to 4. Anything else gives -1, which callers must
// test before indexing.
int ReplacementListIndex(const CFaction& faction, const CCore& lost) {
  const auto* soldier = dynamic_cast<const CSoldierCore*>(&lost);
  if (soldier == nullptr || soldier->team_slot < 1 || soldier->team_slot > 4) return -1;
  const int slot = static_cast<int>(soldier->team_slot);
  // A team record of 0 means no team; without this test it would match a faction whose own Alpha
  // record is 0.
  if (lost.team_record != 0 && lost.team_record == faction.Alpha()) return 4 - slot;
  if (lost.team_record != 0 && lost.team_record == faction.Bravo()) return 8 - slot;
  return -1;
}

// The order within the list is the order of preference. A spare must be idle, never despawned and
// not marked lost; names that match no core in this level are passed over.
CCore* CSpawnManager::FindListedReplacement(const ChapterRecord& chapter, int list) const {
  for (int entry = 0; entry < kReplacementListLength; ++entry) {
    CCore* core = FindCore(ListEntry(chapter, list, entry));
    if (core != nullptr && core->despawn_count == 0 && core->spawn_state == kCoreIdle && core->lost == 0) return core;
  }
  return nullptr;
}

// Picks a spare by one of two routes, swaps it into the lost unit's place, then spawns and records
// it. Null means that nobody was spawned.
CCore* CSpawnManager::SpawnReplacements(CCore* lost, const CWaypoint* start, const CWaypoint* destination) {
  TraceCall("CSpawnManager::SpawnReplacements");
  if (lost == nullptr) return nullptr;
  CFactionManager& factions = CFactionManager::Get();
  CCore* replacement = nullptr;
  if (CCampaignList::Get().IsCurrentCampaignFlagged()) {
    CFaction* faction = factions.FindFaction(lost->GetFaction());
    // Reserves of 0 end the attempt, a positive count pays one, and the unlimited -1 passes
    // without paying.
    if (faction == nullptr || faction->GetReserves() == 0) return nullptr;
    if (faction->GetReserves() > 0) faction->AddReserves(-1);
    // The mission's replacement record of the faction: off until it fires
    // (the reserve taken stays taken), then its group gives the
    // replacements. The single-player form below takes them from the
    // chapter's lists instead.
    const CReplacements* record = CReplacements::FindForFaction(lost->GetFaction());
    if (record != nullptr && !record->IsActivated()) {
      LOG_INFO("world", "replacement of %08X: the mission's replacements are off", lost->entity_id);
      return nullptr;
    }
    const uint32_t replacements_group = record != nullptr ? record->Group() : kReplacementsGroup;
    const CGroupManager::Group* group = CGroupManager::Get().FindGroup(replacements_group);
    if (group == nullptr) return nullptr;
    for (uint32_t member : group->members) {
      CCore* core = FindCore(member);
      // The first idle member in group order is taken. Lost units join this group below, so one of
      // them can be drawn in turn once it is idle again.
      if (core != nullptr && core->spawn_state == kCoreIdle) {
        replacement = core;
        break;
      }
    }
    if (replacement == nullptr) return nullptr;
    SwapIntoPlace(lost, replacement);
    // The two trade membership: the replacement can't be drawn again while it serves, and the
    // group keeps its size.
    CGroupManager::Get().RemoveUnitFromGroup(replacements_group, replacement);
    CGroupManager::Get().AddUnitToGroup(replacements_group, lost);
  } else {
    // The limit holds for the whole level. The counter rises only after a successful swap, so
    // refused attempts don't use it up.
    if (replacements_made >= 2) {
      LOG_INFO("world", "replacement of %08X: two made in this level already", lost->entity_id);
      return nullptr;
    }
    const CFaction* faction = factions.FindFaction(lost->GetFaction());
    if (faction == nullptr) {
      LOG_INFO("world", "replacement of %08X: no faction %08X", lost->entity_id, lost->GetFaction());
      return nullptr;
    }
    const int list = ReplacementListIndex(*faction, *lost);
    const ChapterRecord* chapter = CurrentChapter();
    if (list < 0 || chapter == nullptr) {
      LOG_INFO("world", "replacement of %08X: %s", lost->entity_id,
               chapter == nullptr ? "no chapter" : "not in a slot of fire team Alpha or Bravo");
      return nullptr;
    }
    replacement = FindListedReplacement(*chapter, list);
    if (replacement == nullptr) {
      LOG_INFO("world", "replacement of %08X: no free spare in list %d", lost->entity_id, list);
      return nullptr;
    }
    SwapIntoPlace(lost, replacement);
    ++replacements_made;
  }
  // Spawning comes after the swap, so the replacement enters play already holding the lost unit's
  // place.
  SpawnInPlaceOf(*this, replacement, start, destination);
  // The roster keeps the pair so that later levels can start with the replacement in place.
  Roster().RecordReplacement(lost, replacement);
  CScoreKeeper::Get().RecordReinforcement(replacement);
  LOG_INFO("world", "replacement: core %08X takes the place of %08X", replacement->entity_id, lost->entity_id);
  return replacement;
}
