/*
 * Lists the levels a multiplayer match can be played on and carries the player's choice to the
 * places that keep it. The update callbacks are registered by name during static initialization;
 * on a screen's first update they fill its list, and on a later menu press they read the selected
 * row. Level rows are computed as plain data first and then turned into widgets whose tags hold
 * the ids, so a press needs only the tag to reach the pick. The campaign list's flag A ties the
 * steps together: filling a list clears it, and a choice sets it for the screen handler to see.
 */
#include "shell/mp_level_selection.h"

#include <cstdio>

#include "app/game_setup.h"
#include "app/profile/campaign_list.h"
#include "core/debug/log.h"
#include "core/locale/localized_text.h"
#include "core/text/crc_string.h"
#include "foundation/profile/profile_record.h"
#include "input/input_map_table.h"
#include "shell/list_windows.h"
#include "shell/match_options.h"
#include "shell/shell_data.h"
#include "shell/shell_flow.h"
#include "shell/single_player_screens.h"
#include "ui/ui_callback_registration.h"
#include "ui/ui_list.h"
#include "ui/ui_manager.h"
#include "ui/ui_text.h"

namespace {

unsigned char g_mp_level_selection_token;
constexpr uint32_t kMaxRows = kShellLevelListRows;
constexpr uint32_t kCampaignRows = 16;
// One buffer per built row, at the row's own index, so the text published for one row is not
// overwritten by the next.
char16_t g_row_texts[kMaxRows][kShellRowCapacity] = {};

constexpr uint32_t kCoopExcluded = 0x1u;

// Rows with a fixed key use it; the others ask their campaign for the text of `id`, and a campaign
// that is not found gives an empty text.
const char16_t* RowText(const MPLevelRow& row) {
  if (row.text_key != 0) return GetLocalizedText(row.text_key);
  const CampaignEntry* campaign = CCampaignList::Get().FindCampaign(row.campaign_id);
  return campaign != nullptr ? CCampaignList::GetLocalizedText(campaign->Data(), row.id) : u"";
}

void MPLevelSelectionUpdate(uint32_t, CUIWidget* widget, bool, uint32_t count) {
  // The first call only builds the list; presses are read from the second call on.
  if (count == 0) {
    if (widget != nullptr) BuildMPLevelList(widget, false);
    return;
  }
  if (!CShellFlow::TakeEither(kMenuAction, kMenuStart)) return;
  CUIList* list = ListOf(widget);
  const int32_t selected = list != nullptr ? list->GetSelection() : -1;
  const CUIWidget* row = selected >= 0 ? CUIWidget::GetChild(list, selected) : nullptr;
  // Headings, campaign and chapter rows can hold the selection but lack the flag, so a press on
  // them is taken and chooses nothing.
  if (row == nullptr || (row->Flags() & CUIWidget::kFlagSelectable) == 0) return;
  PickMPLevel(row->Tag());
}

// The versus campaigns' names for the campaign selector.
void ConsoleCampaignSelectionUpdate(uint32_t, CUIWidget*, bool, uint32_t count) {
  if (count != 0) return;
  CShellData& data = CShellData::Get();
  PublishShellList("ConsoleCampaignName%d", data.name_table.rows[0], kCampaignRows, kShellRowCapacity);
  CCampaignList& campaigns = CCampaignList::Get();
  campaigns.SetFlagA(0);
  const uint32_t versus = campaigns.CountFlagged();
  // Bounded by both the campaigns there are and the 16 rows published; campaigns past the
  // sixteenth get no name.
  for (uint32_t i = 0; i < versus && i < kCampaignRows; ++i) {
    const CampaignEntry* campaign = campaigns.GetNthFlaggedCampaign(i);
    CopyRowText(data.name_table.rows[i], kShellRowCapacity,
                campaign != nullptr ? CCampaignList::GetLocalizedText(campaign->Data(), campaign->CampaignId()) : u"",
                kShellRowChars - 1);
  }
}

void ConsoleCampaignSelectorUpdate(uint32_t, CUIWidget* widget, bool, uint32_t) {
  if (!CShellFlow::TakeEither(kMenuAction, kMenuStart)) return;
  CCampaignList& campaigns = CCampaignList::Get();
  CGameSetup* setup = CGameSetup::Get();
  CUIList* list = ListOf(widget);
  if (list != nullptr && setup != nullptr && campaigns.CountFlagged() > 0) {
    const int32_t row = list->GetSelection();
    // With no row selected the first campaign is taken.
    const CampaignEntry* campaign = campaigns.GetNthFlaggedCampaign(row < 0 ? 0 : static_cast<uint32_t>(row));
    if (campaign != nullptr) {
      setup->SelectCampaign(campaign->CampaignId());
      CShellData::Get().selected_level = campaign->FirstLevelId();
      setup->SetLevelId(campaign->FirstLevelId());
    }
  }
  // Read back from the setup record, so when no campaign could be selected this is the one already
  // set there.
  const uint32_t chosen = setup != nullptr ? setup->CampaignId() : 0;
  CUIManager::Get().SetSelectedCampaign(chosen);
  campaigns.SetFlagA(1);
  LOG_INFO("shell", "versus campaign 0x%08X chosen", chosen);
}

bool RegisterMPLevelSelectionNames() {
  RegisterUICallback(kUIKindUpdate, &g_mp_level_selection_token, CrcStringConst("ConsoleCampaignSelectionUpdate"),
                     CUIValue(&ConsoleCampaignSelectionUpdate));
  RegisterUICallback(kUIKindUpdate, &g_mp_level_selection_token, CrcStringConst("ConsoleCampaignSelectorUpdate"),
                     CUIValue(&ConsoleCampaignSelectorUpdate));
  RegisterUICallback(kUIKindUpdate, &g_mp_level_selection_token, CrcStringConst("MPLevelSelectionUpdate"),
                     CUIValue(&MPLevelSelectionUpdate));
  return true;
}
// Initializing this constant is what runs the registration; nothing reads its value.
[[maybe_unused]] const bool g_mp_level_selection_registered = RegisterMPLevelSelectionNames();

}  // namespace

// Works on the campaign list alone and touches no widget. The custom match search ignores
// `unlocked` and shows the main campaign in full.
std::vector<MPLevelRow> MPLevelListRows(bool custom_match, uint32_t unlocked) {
  std::vector<MPLevelRow> rows;
  CCampaignList& campaigns = CCampaignList::Get();
  auto add = [&rows](MPLevelRow::Kind kind, float indent, uint32_t id, uint32_t key, uint32_t campaign) {
    MPLevelRow row;
    row.kind = kind;
    row.indent = indent;
    row.id = id;
    row.text_key = key;
    row.campaign_id = campaign;
    rows.push_back(row);
  };
  if (custom_match)
    add(MPLevelRow::kAny, 0.0f, ShellMatchOptions().any_level_id,
        CrcStringConst("UI.Shell.Console.CustomMatchSettings.Any"), 0);
  add(MPLevelRow::kHeading, 0.0f, 0, CrcStringConst("UI.Shell.MPLevelSelection.Versus"), 0);
  for (uint32_t i = 0; i < campaigns.GetCount(); ++i) {
    const CampaignEntry* campaign = campaigns.GetEntry(i);
    if (campaign == nullptr || !campaign->IsSeparate()) continue;
    // The id is the campaign's first level, so the row's text is that level's and its tag can be
    // picked directly.
    add(MPLevelRow::kVersusLevel, 40.0f, campaign->FirstLevelId(), 0, campaign->CampaignId());
  }
  add(MPLevelRow::kHeading, 0.0f, 0, CrcStringConst("UI.Shell.MPLevelSelection.Coop"), 0);
  for (uint32_t i = 0; i < campaigns.GetCount(); ++i) {
    const CampaignEntry* campaign = campaigns.GetEntry(i);
    if (campaign == nullptr || campaign->IsSeparate() || campaign->Data() == nullptr) continue;
    const bool main = campaign->CampaignId() == MainCampaignId();
    // With one level unlocked or none, the main campaign gets no rows at all, not even its own
    // heading.
    if (main && !custom_match && unlocked <= 1) continue;
    add(MPLevelRow::kCampaign, 20.0f, campaign->CampaignId(), 0, campaign->CampaignId());
    // Counts levels across the chapters, since `unlocked` covers the whole campaign. With 5
    // unlocked and chapters of 3 and 4 levels, the second chapter shows indexes 3 and 4 and stops
    // at 5.
    uint32_t index_in_campaign = 0;
    bool stopped = false;
    for (uint32_t h = 0; h < campaign->ChapterCount() && !stopped; ++h) {
      const ChapterRecord* chapter = campaign->Chapter(h);
      if (chapter == nullptr) continue;
      add(MPLevelRow::kChapter, 40.0f, chapter->id, 0, campaign->CampaignId());
      for (uint32_t l = 0; l < chapter->levelCount; ++l, ++index_in_campaign) {
        if (main && !custom_match && index_in_campaign >= unlocked) {
          stopped = true;
          break;
        }
        const LevelRecord* level = campaign->Data()->Level(chapter->firstLevel + l);
        // An excluded level still uses up an index, because the loop header advances the count, so
        // hiding one does not unlock a later one.
        if (level == nullptr || (level->flags & kCoopExcluded) != 0) continue;
        add(MPLevelRow::kLevel, 60.0f, level->id, 0, campaign->CampaignId());
      }
    }
  }
  return rows;
}

void BuildMPLevelList(CUIWidget* widget, bool custom_match) {
  CUIList* list = ListOf(widget);
  if (list == nullptr) return;
  const std::vector<MPLevelRow> rows = MPLevelListRows(custom_match, GetUnlockedLevelCount());
  // The list's first row is the pattern of all rows.
  CUIWidget* pattern = CopyRowTemplate(CUIWidget::GetChild(list, 0));
  // The pattern had to be copied before this, since the original row goes with the other children.
  list->DeleteChildren();
  uint32_t built = 0;
  if (pattern != nullptr) {
    for (const MPLevelRow& entry : rows) {
      if (built >= kMaxRows) {
        LOG_WARN("shell", "multiplayer level list: %u row(s) past the %u the list holds left out",
                    static_cast<unsigned>(rows.size() - built), static_cast<unsigned>(kMaxRows));
        break;
      }
      CUIWidget* row = CopyRowTemplate(pattern);
      if (row == nullptr) break;
      CopyRowText(g_row_texts[built], kShellRowCapacity, RowText(entry), kShellRowChars);
      // Numbered from 1, and the same number must go into `name` below: row 0 publishes its text
      // as "MPLevel1" and its text widget binds to that name.
      PublishShellTextNumbered("MPLevel%d", static_cast<int>(built) + 1, g_row_texts[built], kShellRowCapacity);
      char name[32];
      std::snprintf(name, sizeof name, "MPLevel%u", static_cast<unsigned>(built) + 1);
      row->SetTag(entry.id);
      const uint32_t flags = row->Flags();
      // The copy brings the pattern's flag along, so it is cleared for headings as well as set for
      // levels.
      row->SetFlags(entry.Selectable() ? (flags | CUIWidget::kFlagSelectable) : (flags & ~CUIWidget::kFlagSelectable));
      row->SetVisibleCallback(CrcString(0, "MPLevelVisible"));
      row->SetVisibilityMode(CUIWidget::kByCallback);
      for (CUIWidget* child : row->Children()) {
        if (child->Kind() != CUIWidget::kKindBoundText) continue;
        static_cast<CUIBoundText*>(child)->SetBindingName(CrcString(0, name));
        const float* at = child->LocalTransform().Row(3);
        // Each row is a fresh copy, so indents do not add up: with the pattern's text at x 10, a
        // chapter lands at 50 and a level at 70.
        child->SetPosition(at[0] + entry.indent, at[1], at[2]);
      }
      list->AddChild(row);
      ++built;
    }
    // The pattern copy was not added to the list, so it is freed here.
    delete pattern;
  }
  ListLengths().levels = built;
  // The row of the stored level (the search's any-level row by its id).
  const MatchSettings* stored = StoredMatchSettings();
  const uint32_t wanted = stored == nullptr ? 0 : custom_match ? stored->customMatchLevel : stored->lastMatchLevel;
  int32_t focus = -1;
  // Runs to `built`, not to the number of rows, because rows left out have no child to focus; up
  // to there, row and child indexes agree.
  for (uint32_t i = 0; i < built; ++i)
    if (rows[i].Selectable() && rows[i].id == wanted) {
      focus = static_cast<int32_t>(i);
      break;
    }
  // A stored level the list does not show (none yet, or a level that is not
  // offered) leaves the first level focused, so that the pad can move on.
  for (uint32_t i = 0; focus < 0 && i < built; ++i)
    if (rows[i].Selectable()) focus = static_cast<int32_t>(i);
  if (focus >= 0) CUIWidget::FocusChild(list, focus);
  CCampaignList::Get().SetFlagA(0);
  LOG_INFO("shell", "multiplayer level list: %u row(s)%s, row %d focused", static_cast<unsigned>(built),
           custom_match ? " with any level" : "", static_cast<int>(focus));
}

bool PickMPLevel(uint32_t level_id) {
  CCampaignList& campaigns = CCampaignList::Get();
  // Checked before anything is written, so a refused id leaves the earlier choice whole.
  if (level_id == 0 || !campaigns.ContainsLevel(level_id)) {
    LOG_WARN("shell", "multiplayer level 0x%08X is in no campaign: not chosen", level_id);
    return false;
  }
  const uint32_t campaign_id = campaigns.FindCampaignOfLevel(level_id);
  CShellData& data = CShellData::Get();
  CGameSetup* setup = CGameSetup::Get();
  // Compared before SelectCampaign overwrites the setup's campaign; afterwards the two would match
  // for any pick.
  data.level_picked = setup != nullptr && setup->CampaignId() == campaign_id ? 1 : 0;
  if (setup != nullptr) {
    setup->SelectCampaign(campaign_id);
    setup->SetLevelId(level_id);
  }
  data.selected_level = level_id;
  campaigns.SetFlagA(1);
  MatchOptions& options = ShellMatchOptions();
  options.SetMatchLevel(campaign_id, level_id);
  if (campaigns.IsCampaignFlagged(campaign_id)) options.SetCoopDifficulty(1);
  // Copied after the level and the difficulty are set, so the profile receives both; the whole
  // settings record is replaced.
  if (MatchSettings* stored = StoredMatchSettings()) *stored = options.settings;
  CUIManager::Get().SetSelectedCampaign(level_id);
  LOG_INFO("shell", "multiplayer level 0x%08X of campaign 0x%08X chosen", level_id, campaign_id);
  return true;
}
