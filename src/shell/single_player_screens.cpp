/*
 * Runs the single-player pages, from choosing a campaign or level to the switch into the game.
 * Update callbacks registered by hashed name build their page on call 0, publishing text held in
 * CShellData; the two selectors then use later calls to wait for a confirm, which they report
 * through flags A and B of the campaign list. PlayMenuUpdate settles campaign and level in the
 * game setup before it shows them, and the level list leaves its choice in CShellData.
 * LevelLoadingUpdate sets difficulty and progress first and a few calls later selects the next
 * application state.
 */
#include "shell/single_player_screens.h"

#include <cstring>

#include "app/app_state.h"
#include "app/cheat_codes.h"
#include "app/game_setup.h"
#include "app/profile/campaign_list.h"
#include "app/profile/shell_bank.h"
#include "core/debug/log.h"
#include "core/locale/language.h"
#include "core/text/crc_string.h"
#include "foundation/profile/profile_manager.h"
#include "input/input_map_table.h"
#include "net/net_session.h"
#include "rules/side_relations.h"
#include "shell/list_windows.h"
#include "shell/match_options.h"
#include "shell/shell_data.h"
#include "shell/shell_flow.h"
#include "shell/shell_services.h"
#include "shell/shell_state.h"
#include "ui/button_latches.h"
#include "ui/ui_callback_registration.h"
#include "ui/ui_list.h"
#include "ui/ui_manager.h"
#include "ui/ui_text.h"
#include "world/world_services.h"

namespace {

// Its address marks the registrations as this file's; the value is not read here.
unsigned char g_single_player_screens_token;
constexpr uint32_t kMaxLevelRows = kShellLevelListRows;

bool TakeConfirm() { return CShellFlowBase::TakeEither(kMenuAction, kMenuStart); }

// A null campaign gives an empty text, so callers can pass on a failed lookup unchecked.
const char16_t* CampaignEntryText(const CampaignEntry* campaign, uint32_t key) {
  return campaign != nullptr ? CCampaignList::GetLocalizedText(campaign->Data(), key) : u"";
}

// Points row `index` of the list at a numbered text variable, with the
// row's visibility from the list's predicate.
void BindRow(CUIWidget* row, const char* predicate, const char* pattern, uint32_t number, float indent,
             bool selectable, uint32_t tag) {
  if (row == nullptr) return;
  // Naming the predicate is not enough: the mode set next is what makes the row's visibility come
  // from the callback.
  row->SetVisibleCallback(CrcString(0, predicate));
  row->SetVisibilityMode(CUIWidget::kByCallback);
  const uint32_t flags = row->Flags();
  // Both cases are written out because rows are bound again when the page reopens and may change
  // between heading and level.
  row->SetFlags(selectable ? (flags | CUIWidget::kFlagSelectable) : (flags & ~CUIWidget::kFlagSelectable));
  // The tag carries the level id; RestartSelectorUpdate reads it back from the selected row.
  row->SetTag(tag);
  for (CUIWidget* child : row->Children()) {
    // The cast below is valid for bound-text children alone, so other kinds are left as they are.
    if (child->Kind() != CUIWidget::kKindBoundText) continue;
    char name[48];
    std::snprintf(name, sizeof name, pattern, static_cast<int>(number));
    static_cast<CUIBoundText*>(child)->SetBindingName(CrcString(0, name));
    // Row 3 of the transform holds the position. Its x is replaced by 8 plus the indent, 38 for a
    // level row at indent 30, rather than added to, so binding again does not push the text
    // further right; y and z are kept.
    const float* at = child->LocalTransform().Row(3);
    child->SetPosition(8.0f + indent, at[1], at[2]);
  }
}

void SinglePlayerRegisterUpdate(const char* name, UIUpdateCallback callback) {
  RegisterUICallback(kUIKindUpdate, &g_single_player_screens_token, CrcString(0, name), CUIValue(callback));
}

// The Resume and Play buttons show this condition and its opposite, so one of the two is visible
// at any time. PlayMenuUpdate refreshes the save half when its page opens.
bool ResumeCondition() {
  const CShellData& data = CShellData::Get();
  return data.SaveExists() && data.level_picked == 0;
}
bool ResumeButtonVisible(uint32_t, CUIWidget*) { return ResumeCondition(); }
bool PlayButtonVisible(uint32_t, CUIWidget*) { return !ResumeCondition(); }

bool RegisterSinglePlayerNames() {
  SinglePlayerRegisterUpdate("CampaignSelectorUpdate", &CampaignSelectorUpdate);
  SinglePlayerRegisterUpdate("PlayMenuUpdate", &PlayMenuUpdate);
  SinglePlayerRegisterUpdate("DifficultyMenuUpdate", &DifficultyMenuUpdate);
  SinglePlayerRegisterUpdate("DifficultySelectorUpdate", &DifficultySelectorUpdate);
  SinglePlayerRegisterUpdate("RestartSelectorUpdate", &RestartSelectorUpdate);
  SinglePlayerRegisterUpdate("LevelLoadingUpdate", &LevelLoadingUpdate);
  SinglePlayerRegisterUpdate("ShellFadeOutUpdate", &ShellFadeOutUpdate);
  SinglePlayerRegisterUpdate("DownloadedCamFileCorruptUpdate", &DownloadedCamFileCorruptUpdate);
  RegisterUICallback(kUIKindVisible, &g_single_player_screens_token, CrcStringConst("ResumeButtonVisible"), CUIValue(&ResumeButtonVisible));
  RegisterUICallback(kUIKindVisible, &g_single_player_screens_token, CrcStringConst("PlayButtonVisible"), CUIValue(&PlayButtonVisible));
  return true;
}

// Initialising this constant performs the registration, so the names need no explicit call.
[[maybe_unused]] const bool g_single_player_screens_registered = RegisterSinglePlayerNames();

}  // namespace

// The cheat is tested first and works without a profile; with no profile just the first level is
// open. Otherwise the unbroken run of completed levels from bit 0 counts, plus the next one: mask
// 0b1011 has a run of 2 and unlocks 3, and bit 3 adds nothing because bit 2 is clear. The result
// is not limited to the campaign's length, so it suits a bound on an index rather than a number of
// existing levels.
uint32_t UnlockedLevelCount(bool signed_in, uint32_t completed_mask, bool cheat, uint32_t main_levels) {
  if (cheat) return main_levels;
  if (!signed_in) return 1;
  uint32_t completed = 0;
  while (completed < 16 && (completed_mask & (1u << completed)) != 0) ++completed;
  return completed + 1;
}

uint32_t GetUnlockedLevelCount() {
  const CampaignEntry* main = CCampaignList::Get().FindCampaign(MainCampaignId());
  CProfileManager* profiles = CProfileManager::Get();
  const bool signed_in = profiles != nullptr && profiles->IsProfileLoaded();
  // The record is read only when a profile is loaded; signed_in guards the pointer as well, being
  // false when there is no profile manager.
  return UnlockedLevelCount(signed_in, signed_in ? profiles->GetCurrentRecord()->LevelMask() : 0,
                            CCheatCodeManager::Get().IsCheatActive(kCheatRestart),
                            main != nullptr ? main->LevelCount() : 0);
}

// Writes a flat list of headings and levels: kind 0 is a campaign, 1 a chapter and 2 a level. Each
// kind has its own running number, which picks its text variable, so a campaign, chapter, level,
// level sequence is numbered 1, 1, 1, 2. The return value is the full length and may exceed the
// capacity, so callers must check both before reading a row.
uint32_t BuildLevelListRows(LevelListRow* rows, uint32_t capacity) {
  CShellData& data = CShellData::Get();
  CCampaignList& list = CCampaignList::Get();
  const uint32_t unlocked = GetUnlockedLevelCount();
  uint32_t count = 0;
  uint32_t campaign_number = 0;
  uint32_t chapter_number = 0;
  uint32_t level_number = 0;
  auto add = [&](uint8_t kind, uint32_t number, uint32_t level_id) {
    // Rows past the capacity are counted but not stored.
    if (count < capacity) rows[count] = LevelListRow{kind, number, level_id};
    ++count;
  };
  const uint32_t campaigns = list.CountUnflagged();
  for (uint32_t c = 0; c < campaigns; ++c) {
    const CampaignEntry* campaign = list.GetNthUnflaggedCampaign(c);
    if (campaign == nullptr) continue;
    ++campaign_number;
    // The name tables hold as many rows as the campaign list can hold
    // campaigns; later rows keep their placeholder.
    if (campaign_number <= kShellSelectionRows)
      CopyRowText(data.name_table.rows[campaign_number - 1], kShellRowCapacity,
                  CampaignEntryText(campaign, campaign->CampaignId()), kShellRowChars - 1);
    add(0, campaign_number, 0);
    const bool main = campaign->CampaignId() == MainCampaignId();
    uint32_t index_in_campaign = 0;
    bool stopped = false;
    for (uint32_t h = 0; h < campaign->ChapterCount() && !stopped; ++h) {
      const ChapterRecord* chapter = campaign->Chapter(h);
      if (chapter == nullptr) continue;
      ++chapter_number;
      // The text tables have their own limit; a chapter beyond it still gets a row.
      if (chapter_number <= kShellLevelListRows)
        CopyRowText(data.chapter_rows[chapter_number - 1], kShellRowCapacity, CampaignEntryText(campaign, chapter->id),
                    kShellRowChars - 1);
      // The heading is added before the unlock test on its levels. With two levels unlocked and
      // two in chapter 1, the heading of chapter 2 is still listed, with no level below it.
      add(1, chapter_number, 0);
      // The campaign-wide index moves on even past a null level record, so the unlock limit counts
      // positions in the campaign, while level_number counts the rows listed.
      for (uint32_t l = 0; l < chapter->levelCount; ++l, ++index_in_campaign) {
        // The limit applies to the main campaign; others list all their levels. The flag is needed
        // because break leaves the inner loop alone, and it ends the chapter loop too.
        if (main && index_in_campaign >= unlocked) {
          stopped = true;
          break;
        }
        // Levels are stored per campaign, and a chapter is a range in that store starting at
        // firstLevel.
        const LevelRecord* level = campaign->Data()->Level(chapter->firstLevel + l);
        if (level == nullptr) continue;
        ++level_number;
        if (level_number <= kShellLevelListRows)
          CopyRowText(data.level_rows[level_number - 1], kShellRowCapacity, CampaignEntryText(campaign, level->id),
                      kShellRowChars - 1);
        add(2, level_number, level->id);
      }
    }
  }
  return count;
}

void CampaignSelectorUpdate(uint32_t, CUIWidget* widget, bool, uint32_t count) {
  CCampaignList& campaigns = CCampaignList::Get();
  CUIList* list = ListOf(widget);
  if (count == 0) {
    CShellData& data = CShellData::Get();
    PublishShellList("CampaignName%d", data.name_table.rows[0], kShellSelectionRows, kShellRowCapacity);
    // Clearing the flag on opening keeps an earlier confirm from counting for this visit.
    campaigns.SetFlagA(0);
    const uint32_t total = campaigns.CountUnflagged();
    // The length is kept in full, although names are copied for the first kShellSelectionRows
    // campaigns at most.
    ListLengths().campaigns = total;
    for (uint32_t i = 0; i < total && i < kShellSelectionRows; ++i) {
      const CampaignEntry* campaign = campaigns.GetNthUnflaggedCampaign(i);
      CopyRowText(data.name_table.rows[i], kShellRowCapacity, CampaignEntryText(campaign, campaign ? campaign->CampaignId() : 0),
                  kShellRowChars - 1);
    }
    if (list != nullptr) {
      int32_t index = 0;
      // Widgets count from 0 and text variables from 1, so the first row shows "CampaignName1",
      // which is filled from table row 0.
      for (CUIWidget* row : list->Children())
        BindRow(row, "CampaignVisible", "CampaignName%d", static_cast<uint32_t>(index++) + 1, 0.0f, true, 0);
      CUIWidget::FocusChild(list, 0);
    }
    return;
  }
  if (!TakeConfirm()) return;
  if (list != nullptr) {
    const int32_t row = list->GetSelection();
    // A negative selection, meaning no focused row, is taken as the first campaign.
    const CampaignEntry* campaign = campaigns.GetNthUnflaggedCampaign(row < 0 ? 0 : static_cast<uint32_t>(row));
    if (campaign != nullptr && CGameSetup::Get() != nullptr) {
      CGameSetup::Get()->SelectCampaign(campaign->CampaignId());
      LOG_INFO(logcat::kUI, "campaign %08X chosen", campaign->CampaignId());
    }
  }
  // The flag goes up on any confirm, including one where no campaign could be selected.
  campaigns.SetFlagA(1);
}

// The work is done once, on call 0. Its order matters: the campaign and level are corrected first,
// because the name, score, save state and preview bank below are all looked up from the setup.
void PlayMenuUpdate(uint32_t, CUIWidget*, bool, uint32_t count) {
  if (count != 0) return;
  CProfileManager* profiles = CProfileManager::Get();
  CGameSetup* setup = CGameSetup::Get();
  if (setup == nullptr) return;
  if (profiles != nullptr) profiles->ClearScoreList();
  CCampaignList& campaigns = CCampaignList::Get();
  CShellData& data = CShellData::Get();
  if (campaigns.IsCampaignFlagged(setup->CampaignId())) {
    // A versus campaign gives way to the match's campaign and level of the
    // profile (checked against the list by the profile).
    const bool signed_in = profiles != nullptr && profiles->IsProfileLoaded();
    // Signed out, campaign and level become 0; the list check that follows then replaces a
    // campaign the list does not hold.
    setup->SelectCampaign(signed_in ? profiles->GetLastMatchCampaign() : 0);
    data.selected_level = signed_in ? profiles->GetLastMatchLevel() : 0;
    setup->SetLevelId(data.selected_level);
  }
  // This catches a selection missing from the list, whether it was so on entry or came from the
  // step above. With an empty list nothing can be chosen and the setup stays as it is.
  if (!campaigns.ContainsCampaign(setup->CampaignId()) && campaigns.GetCount() > 0) {
    const CampaignEntry* first = campaigns.GetEntry(0);
    setup->SelectCampaign(first->CampaignId());
    data.selected_level = first->FirstLevelId();
    setup->SetLevelId(data.selected_level);
  }
  const CampaignEntry* campaign = campaigns.FindCampaign(setup->CampaignId());
  CopyRowText(data.level_name_text, kShellMessageChars + 1, CampaignEntryText(campaign, setup->LevelId()),
              kShellMessageChars - 1);
  PublishShellText("PlayMenuLevelName", data.level_name_text, kShellMessageChars + 1);
  PublishPlayMenuDifficulty(profiles != nullptr ? profiles->GetDifficulty() : 0);
  // A level without a score record, or no profile manager, shows a rating of 0.
  const ScoreRecord* best = profiles != nullptr ? profiles->GetLevelScoreFrom(setup->LevelId()) : nullptr;
  PublishPlayMenuScore(best != nullptr ? static_cast<int32_t>(best->averageRating) : 0);
  bool from_network = false;
  // The result decides between the Resume and Play buttons through ResumeCondition. The network
  // answer is required by the call but not used here.
  data.SetSaveExists(profiles != nullptr && profiles->FindCampaignSave(setup->CampaignId(), &from_network));
  // The level's preview bank (images, sounds and background) follows.
  ShellBankReload(campaigns, setup->CampaignId(),
                  static_cast<int32_t>(CCampaignList::GetLevelIndex(campaign, setup->LevelId())), 0);
}

// Opening the page withdraws an earlier choice, so the difficulty has to be picked again on each
// visit.
void DifficultyMenuUpdate(uint32_t, CUIWidget*, bool, uint32_t count) {
  if (count != 0) return;
  if (CProfileManager* profiles = CProfileManager::Get()) profiles->SetDifficultyChosen(false);
}

void DifficultySelectorUpdate(uint32_t, CUIWidget* widget, bool, uint32_t count) {
  if (count != 0) return;
  uint32_t difficulty = 0;
  CProfileManager* profiles = CProfileManager::Get();
  // Screen 44 starts on the first row; on other screens a loaded profile's stored match value
  // picks the row.
  const bool multiplayer_screen = CUIManager::Get().CurrentScreen() != 44;
  if (multiplayer_screen && profiles != nullptr && profiles->IsProfileLoaded())
    difficulty = profiles->GetMatchExtra();
  // Values other than 0, 1 and 2 fall back to row 0, so a stored 5 cannot focus a row that does
  // not exist.
  if (difficulty != 1 && difficulty != 2) difficulty = 0;
  if (CUIList* list = ListOf(widget)) CUIWidget::FocusChild(list, static_cast<int32_t>(difficulty));
}

// Call 0 fills the list and sets the focus, then returns. Each later call shows the details of the
// focused row and checks for a confirm.
void RestartSelectorUpdate(uint32_t, CUIWidget* widget, bool, uint32_t count) {
  CCampaignList& campaigns = CCampaignList::Get();
  CShellData& data = CShellData::Get();
  CUIList* list = ListOf(widget);
  CProfileManager* profiles = CProfileManager::Get();
  if (count == 0) {
    // A confirm from an earlier visit must not count for this one.
    campaigns.SetFlagB(0);
    PublishShellList("CampaignName%d", data.name_table.rows[0], kShellSelectionRows, kShellRowCapacity);
    PublishShellList("LevelName%d", data.level_rows[0], kShellLevelListRows, kShellRowCapacity);
    PublishShellList("ChapterName%d", data.chapter_rows[0], kShellLevelListRows, kShellRowCapacity);
    PublishShellText("LevelName", data.level_name_text, kShellMessageChars + 1);
    PublishShellText("LevelDifficulty", data.level_difficulty_text, kShellMessageChars + 1);
    if (profiles != nullptr) profiles->LoadScoreList();
    LevelListRow rows[kMaxLevelRows];
    const uint32_t total = BuildLevelListRows(rows, kMaxLevelRows);
    ListLengths().levels = total;
    if (list == nullptr) return;
    int32_t index = 0;
    int32_t focus = -1;
    static const char* const kPatterns[] = {"CampaignName%d", "ChapterName%d", "LevelName%d"};
    static const float kIndents[] = {0.0f, 20.0f, 30.0f};
    for (CUIWidget* row : list->Children()) {
      const uint32_t i = static_cast<uint32_t>(index);
      // Both bounds are needed: total may be larger than the array, and the list may have more
      // widgets than there are rows.
      if (i < total && i < kMaxLevelRows) {
        const LevelListRow& entry = rows[i];
        // Levels alone can be selected; campaign and chapter headings carry level id 0 as their
        // tag and are indented less.
        BindRow(row, "LevelVisible", kPatterns[entry.kind], entry.number, kIndents[entry.kind], entry.kind == 2,
                entry.level_id);
        // Reopening the page returns the focus to the level chosen before, if it is still listed.
        if (entry.kind == 2 && entry.level_id == data.selected_level) focus = index;
      } else {
        BindRow(row, "LevelVisible", "LevelName%d", i + 1, 0.0f, false, 0);
      }
      ++index;
    }
    // Without the chosen level listed, the first level takes the focus, so
    // that a press always has a row to act on.
    if (focus < 0)
      for (uint32_t i = 0; i < total && i < kMaxLevelRows; ++i)
        if (rows[i].kind == 2) {
          focus = static_cast<int32_t>(i);
          break;
        }
    // With no level in the list focus is still -1, and the list's own focus is left alone.
    if (focus >= 0) CUIWidget::FocusChild(list, focus);
    return;
  }
  if (list == nullptr) return;
  const int32_t selected = list->GetSelection();
  CUIWidget* row = selected >= 0 ? CUIWidget::GetChild(list, selected) : nullptr;
  if (row == nullptr) return;
  // This is the id BindRow stored, so it stays right however headings and levels are mixed in the
  // list.
  const uint32_t level_id = row->Tag();
  const uint32_t campaign_id = campaigns.FindCampaignOfLevel(level_id);
  const CampaignEntry* campaign = campaigns.FindCampaign(campaign_id);
  // A level that belongs to no listed campaign is shown with the first campaign's data, provided
  // the list has one.
  if (campaign == nullptr && campaigns.GetCount() > 0) campaign = campaigns.GetEntry(0);
  CopyRowText(data.level_name_text, kShellMessageChars + 1, CampaignEntryText(campaign, level_id), kShellMessageChars - 1);
  if (campaign != nullptr)
    ShellBankReload(campaigns, campaign->CampaignId(),
                    static_cast<int32_t>(CCampaignList::GetLevelIndex(campaign, level_id)), 0);
  const ScoreRecord* best = profiles != nullptr ? profiles->GetLevelScoreFrom(level_id) : nullptr;
  // Without a record zeros are published, as the values of the row focused before would otherwise
  // stay on the page.
  if (best != nullptr) {
    PublishLevelScore(static_cast<int32_t>(best->averageRating));
    PublishLevelDifficulty(best->difficulty);
    PublishLevelTime(best->time.year, best->time.month, best->time.day);
  } else {
    PublishLevelScore(0);
    PublishLevelDifficulty(0);
    PublishLevelTime(0, 0, 0);
  }
  // The choice goes to CShellData and flag B; the game setup's own level is not changed here.
  if (TakeConfirm()) {
    data.selected_level = level_id;
    campaigns.SetFlagB(1);
    LOG_INFO(logcat::kUI, "level %08X chosen", level_id);
  }
}

// While the shell is active, call 0 prepares the start, calls 1 to 3 do nothing, and call 4
// selects the next state. Outside the shell the page can only lead back to the front end.
void LevelLoadingUpdate(uint32_t, CUIWidget*, bool, uint32_t count) {
  CGameSetup* setup = CGameSetup::Get();
  if (setup == nullptr) return;
  // In a level the level is loaded already: the page loads nothing again,
  // and once "shell.pak" was requested it takes the player back to the
  // front end.
  if (!CShellState::Get().IsActive()) {
    // The check for a pending state keeps the switch from being requested again on calls made
    // before it takes effect.
    if (count > 3 && setup->FrontEndRequested2() && CAppStateManager::Get().Pending() == nullptr) {
      LOG_INFO(logcat::kUI, "level left for the front end");
      CAppStateManager::Get().SelectState(CrcStringConst("Shell"));
    }
    return;
  }
  if (count == 0) {
    CShellData::Get().SetFlag(kShellFlagLevelLoaded, false);
    CProfileManager* profiles = CProfileManager::Get();
    const bool multiplayer = CNetSession::IsNetworkedType(CNetSession::Get().mode);
    // Progress is recorded for an ordinary single-player start, not for a recording, a return to
    // the front end or a networked game.
    if (!setup->StartFromRecordingFlag() && !setup->FrontEndRequested2() && !multiplayer && profiles != nullptr)
      profiles->RecordProgress(setup->CampaignId(), setup->LevelId(), true);
    uint32_t difficulty = 0;
    if (multiplayer) {
      // The co-op difficulty of the match options (a versus level sets 1).
      difficulty = ShellMatchOptions().CoopDifficulty();
    } else {
      difficulty = profiles != nullptr ? profiles->GetDifficulty() : 0;
      // Gore needs both the player's video option and IsGoreAllowed. The networked branch leaves
      // the setting at its previous value.
      WorldGoreEnabled = CurrentVideoOptions().gore != 0 && IsGoreAllowed() ? 1 : 0;
    }
    // A value above 2 is ignored, and the difficulty set earlier stays in force.
    if (difficulty <= 2) CSideRelations::Get().difficulty = static_cast<int32_t>(difficulty);
    const LevelRecord* level =
        CCampaignList::FindLevel(CCampaignList::Get().FindCampaign(setup->CampaignId()), setup->LevelId());
    LOG_INFO(logcat::kUI, "level %s, difficulty %u", level != nullptr ? level->name : "(none)", difficulty);
    return;
  }
  if (count <= 3) return;
  if (setup->FrontEndRequested2()) {
    // The package is requested before the state that needs it is selected.
    setup->RequestPackage("shell.pak");
    CAppStateManager::Get().SelectState(CrcStringConst("Shell"));
  } else {
    CAppStateManager::Get().SelectState(CrcStringConst("Game"));
  }
}

// The step is 0.17 per millisecond with the fraction dropped: a 16 ms frame gives 2.72, so alpha
// 100 becomes 102.
uint8_t FadeAlpha(uint8_t alpha, uint32_t elapsed_ms) {
  const float step = 0.17f * static_cast<float>(elapsed_ms);
  return static_cast<uint8_t>(alpha + static_cast<uint32_t>(step));
}

void ShellFadeOutUpdate(uint32_t frame_time, CUIWidget* widget, bool, uint32_t) {
  if (widget == nullptr) return;
  // The alpha is the top byte of the widget's colour. Reading it back there each frame lets the
  // fade carry on without a counter of its own.
  widget->SetAlpha(FadeAlpha(static_cast<uint8_t>(widget->Colour() >> 24), frame_time));
}

// The message is fetched once, when the page opens. A null message is published as an empty text,
// so an older one does not remain.
void DownloadedCamFileCorruptUpdate(uint32_t, CUIWidget* widget, bool, uint32_t count) {
  if (count != 0 || widget == nullptr) return;
  CShellData& data = CShellData::Get();
  const char16_t* message = CCampaignList::Get().GetCorruptCampaignsMessage();
  CopyRowText(data.message_text, kShellMessageChars + 1, message != nullptr ? message : u"", kShellMessageChars - 1);
  PublishShellText("DownloadedCamFileCorrupt", data.message_text, kShellMessageChars + 1);
}
