/*
 * Builds the option table of a campaign, exchanges the chosen options as session spawn data and
 * hands them to the mission script as triggers. Whether the current campaign is flagged decides
 * the form of the spawn data: an encoded option list or the roster block. The functions that give,
 * measure and apply the data each test that flag themselves, so both ends must have the same kind
 * of campaign current. The chosen values live in ShellMatchOptions, which the overloads without an
 * options argument use.
 */
#include "shell/campaign_options.h"

#include <cstring>
#include <string>

#include "app/game_setup.h"
#include "app/profile/campaign_list.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "foundation/profile/le_bytes.h"
#include "foundation/profile/profile_manager.h"
#include "net/net_session.h"
#include "script/manual_trigger.h"
#include "shell/match_options.h"
#include "ui/ui_manager.h"
#include "world/spawn_roster.h"
#include "world/world_services.h"

// ---- The option table -------------------------------------------------------

int CampaignOptionRecord::ValueCount() const {
  // Limited to the array size, so loops over the values stay in bounds: a count of 9 gives 6,
  // while -1, 0 and 1 give 1.
  if (count >= 2) return count < kMaxValues ? count : kMaxValues;
  return 1;
}

// Only the values in use are searched, so an on/off option matches its first hash and ignores
// whatever the record carries in the other slots.
int CampaignOptionRecord::IndexOfValue(uint32_t value_hash) const {
  for (int i = 0; i < ValueCount(); ++i)
    if (values[i] == value_hash) return i;
  return -1;
}

std::vector<CampaignOptionRecord> CampaignOptionTable(const CampaignEntry* campaign) {
  std::vector<CampaignOptionRecord> table;
  const CampaignData* data = campaign != nullptr ? campaign->Data() : nullptr;
  if (data == nullptr) return table;
  for (uint32_t c = 0; c < campaign->ChapterCount(); ++c) {
    const ChapterRecord* chapter = data->Chapter(campaign->FirstChapterIndex() + c);
    // The null test sits in the loop condition, so a chapter without a record is passed over and
    // the next one is still read.
    for (uint32_t e = 0; chapter != nullptr && e < chapter->extraCount; ++e) {
      const ChapterExtraRecord* extra = data->ChapterExtra(chapter->firstExtra + e);
      // A missing extra is skipped, so a position in the table need not equal the extra's position
      // in the chapter.
      if (extra == nullptr) continue;
      CampaignOptionRecord record;
      record.count = extra->kind;
      record.values[0] = extra->value;
      record.name_key = le::Get32(extra->rest);
      // The first value comes from the record's own value word, so this loop starts at 1. In the
      // carried bytes the name key is at 0, values 1 to 5 are at 4 to 20 and the six texts at 24
      // to 44, which ends the block at 48.
      for (int v = 1; v < CampaignOptionRecord::kMaxValues; ++v) record.values[v] = le::Get32(extra->rest + 4 * v);
      for (int t = 0; t < CampaignOptionRecord::kMaxValues; ++t) record.texts[t] = le::Get32(extra->rest + 24 + 4 * t);
      table.push_back(record);
    }
  }
  return table;
}

std::vector<CampaignOptionRecord> CurrentCampaignOptionTable() {
  const CGameSetup* setup = CGameSetup::Get();
  if (setup == nullptr || CCampaignList::Get().GetCount() == 0) return {};
  // Should the search give null, CampaignOptionTable answers with an empty table.
  return CampaignOptionTable(CCampaignList::Get().FindCampaign(setup->CampaignId()));
}

// ---- Spawn data -------------------------------------------------------------

void ApplySessionSpawnData(const uint8_t* data, size_t length) {
  ApplySessionSpawnData(ShellMatchOptions(), data, length);
}

void ApplySessionSpawnData(MatchOptions& options, const uint8_t* data, size_t length) {
  TraceCall("ApplySessionSpawnData");
  if (!CCampaignList::Get().IsCurrentCampaignFlagged()) {
    // The host's campaign roster, which the level start imports when more
    // than one player plays.
    if (data == nullptr) return;
    // The copy below takes a full block whatever the length, so shorter data must be refused
    // first. Longer data pass, and the bytes past the block are ignored.
    if (length < CSpawnRosterBlock::kBytes) {
      LOG_WARN("shell", "session spawn data: %zu bytes refused, the roster block needs %zu", length,
               CSpawnRosterBlock::kBytes);
      return;
    }
    std::memcpy(CSpawnManager::Get().RosterBlock().bytes, data, CSpawnRosterBlock::kBytes);
    LOG_INFO("net", "session spawn data: the roster block of level %08X",
             CSpawnManager::Get().RosterBlock().Word(CSpawnRosterBlock::kLevelAt));
    return;
  }
  // The host keeps the list its own screens made.
  if (data == nullptr || CNetSession::Get().host_flag != 0) return;
  // Decode returns a reason when it refuses the data and null when it took them, so a non-null
  // result is the failure case.
  if (const char* fault = options.options.Decode(data, length)) {
    LOG_WARN("shell", "session spawn data refused: %s; the %d campaign option(s) held stay", fault,
             options.options.count);
    return;
  }
  LOG_INFO("shell", "session spawn data: %d campaign option(s) taken", options.options.count);
}

const uint8_t* GetSessionSpawnData() {
  if (!CCampaignList::Get().IsCurrentCampaignFlagged()) return CSpawnManager::Get().RosterBlock().bytes;
  // The buffer is shared by all calls: the next call overwrites it, so a caller that needs the
  // bytes longer must copy them. Clearing it first keeps the tail of a longer earlier list out of
  // the result.
  static uint8_t bytes[CampaignOptionList::kMaxBytes];
  std::memset(bytes, 0, sizeof bytes);
  ShellMatchOptions().options.Encode(bytes, sizeof bytes);
  return bytes;
}

size_t SessionSpawnDataBytes() {
  // The size is fixed for each form and does not shrink with the number of options, which matches
  // the zero-filled buffer above.
  return CCampaignList::Get().IsCurrentCampaignFlagged() ? CampaignOptionList::kMaxBytes : CSpawnRosterBlock::kBytes;
}

// ---- Applying and testing the options ---------------------------------------

void ApplyCampaignOptions() { ApplyCampaignOptions(ShellMatchOptions()); }

void ApplyCampaignOptions(const MatchOptions& options) {
  TraceCall("ApplyCampaignOptions");
  int32_t set = 0;
  const CampaignOptionList& list = options.options;
  // The second bound protects the array should the count be larger than it. A value is reduced to
  // on or off here, so 1 and 5 both set the trigger, and only entries for which SetByName reports
  // success are counted.
  for (int32_t i = 0; i < list.count && i < CampaignOptionList::kMaxEntries; ++i)
    set += CManualTrigger::SetByName(list.entries[i].value_hash, list.entries[i].value != 0, 0) ? 1 : 0;
  if (list.count > 0)
    LOG_INFO("shell", "campaign options applied: %d of %d set a trigger", set, list.count);
}

namespace {
// The last answer worked out while campaigns were listed. It is given again while the campaign
// list is empty; the early return of false for other games does not change it.
bool g_allowed_result = false;
}  // namespace

// An entry is allowed unless the record whose first value it holds has the
// count -1, or is on/off and off, or is a choice at its first value. An
// entry no record matches is allowed.
bool HasAllowedCampaignOption(const MatchOptions& options, const std::vector<CampaignOptionRecord>& table) {
  const CampaignOptionList& list = options.options;
  for (int32_t i = 0; i < list.count && i < CampaignOptionList::kMaxEntries; ++i) {
    const CampaignOptionEntry& entry = list.entries[i];
    bool allowed = true;
    for (const CampaignOptionRecord& record : table) {
      if (record.values[0] != entry.value_hash) continue;
      // Take a choice of three with hashes A, B and C: an entry with hash A and a nonzero value is
      // not allowed, while one with hash B matches no first value and is allowed. An on/off entry
      // is allowed at 1 and not at 0. The first matching record decides.
      if (record.count == -1 || (record.count == 1 && entry.value == 0) || (record.count >= 2 && entry.value != 0))
        allowed = false;
      break;
    }
    // One allowed entry settles the answer; an empty list gives false.
    if (allowed) return true;
  }
  return false;
}

bool HasAllowedCampaignOption() {
  if (CCampaignList::Get().GetCount() == 0) return g_allowed_result;
  if (!CCampaignList::Get().IsCurrentCampaignFlagged() || !IsMultiplayerGame()) return false;
  g_allowed_result = HasAllowedCampaignOption(ShellMatchOptions(), CurrentCampaignOptionTable());
  return g_allowed_result;
}

void StoreMatchOptions() {
  TraceCall("StoreMatchOptions");
  MatchOptions& options = ShellMatchOptions();
  // The level must be handed over before the next line clears it. Both steps come before the
  // profile test, so they also happen when nothing can be saved.
  CUIManager::Get().match_search_level = options.SearchLevel();
  options.SetSearchLevel(0);
  CProfileManager* profiles = CProfileManager::Get();
  if (profiles == nullptr || !profiles->IsProfileLoaded()) return;
  *profiles->GetMatchSettings() = options.settings;
  profiles->Save();
}

bool IsMatchPrivate() {
  if (CUIManager::Get().lan_mode != 0) return false;
  return ShellMatchOptions().PrivateFlag();
}

void LogMatchOptions(const char* why) {
  const MatchOptions& options = ShellMatchOptions();
  std::string name;
  // The log takes narrow text, so each 16-bit unit from 0x80 up becomes one question mark.
  for (const char16_t* c = options.GameName(); *c != 0; ++c) name.push_back(*c < 0x80 ? static_cast<char>(*c) : '?');
  LOG_INFO("shell",
           "match options (%s): \"%s\", spectators %d, manual slots %d, recycle %d, private %d, level %08X of "
           "%08X, co-op difficulty %u, %d campaign option(s)",
           why, name.c_str(), options.SpectatorsAllowed() ? 1 : 0, options.ManualSlotSelection() ? 1 : 0,
           options.RecycleGame() ? 1 : 0, options.PrivateFlag() ? 1 : 0, options.MatchLevel(), options.MatchCampaign(),
           options.CoopDifficulty(), options.options.count);
  for (int32_t i = 0; i < options.options.count && i < CampaignOptionList::kMaxEntries; ++i)
    LOG_INFO("shell", "  campaign option %d: %08X = %u", i, options.options.entries[i].value_hash,
             options.options.entries[i].value);
}
