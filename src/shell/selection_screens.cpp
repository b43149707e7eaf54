// The input handlers of the single-player menu, the level choice, the saves
// and the replay lists.
#include "shell/selection_screens.h"

#include "app/app_state.h"
#include "app/level/campaign_content.h"
#include "app/game_setup.h"
#include "app/profile/campaign_list.h"
#include "foundation/profile/profile_manager.h"
#include "app/profile/shell_bank.h"
#include "foundation/profile/replay_ui_state.h"
#include "foundation/profile/save_name_rules.h"
#include "foundation/profile/save_storage.h"
#include "core/debug/log.h"
#include "input/input_map_table.h"
#include "online/online_manager.h"
#include "shell/menu_flow.h"
#include "shell/shell_data.h"
#include "shell/replay_name_entry.h"
#include "shell/shell_flow.h"
#include "shell/startup_screens.h"
#include "ui/button_latches.h"
#include "ui/ui_list.h"
#include "ui/ui_manager.h"
#include "ui/ui_widget.h"

namespace {
constexpr uint32_t kCampaignSelection = 18;
constexpr uint32_t kMainMenu = 19;
constexpr uint32_t kSelectionProfileSelection = 9;
constexpr uint32_t kPlayMenu = 42;
constexpr uint32_t kDifficulty = 44;
constexpr uint32_t kFreeSpaceCheck = 47;
constexpr uint32_t kSaveSpaceWarning = 48;
constexpr uint32_t kRestart = 50;
constexpr uint32_t kRestartOverwrite = 51;
constexpr uint32_t kReplayList = 52;
constexpr uint32_t kReplayDelete = 55;
constexpr uint32_t kMultiplayer = 57;
constexpr uint32_t kReplaySave = 67;
constexpr uint32_t kReplayName = 68;
constexpr uint32_t kReplayOverwrite = 69;
constexpr uint32_t kReplaySaving = 70;
constexpr uint32_t kSaveSaved = 74;
constexpr uint32_t kSaveClosing = 87;
constexpr uint32_t kSaveBlocks = 20;
// More than this still to read sends the player once to the caching screen.
constexpr uint32_t kLargeReadBytes = 26214400;

// Set once the main menu sent the player to the caching screen.
bool g_large_read_notice_shown = false;

// The focused row of the page's list when it names one of `count` entries,
// else -1.
int32_t FocusedEntry(const CUIWidget* page, uint32_t count) {
  // The result is -1 for a count of 0, so callers need only test for a negative row. With a count
  // of 3, focus 2 gives 2 and focus 3 gives -1.
  const int32_t focus = FocusedMenuItem(page);
  return focus >= 0 && static_cast<uint32_t>(focus) < count ? focus : -1;
}
}  // namespace

// An unknown campaign, or one without a content name, returns false before `state` is written.
// Callers therefore set their own `state` to 0 first and read it only after a true result.
bool UnverifiedDownloadedLevel(uint32_t campaign_id, uint32_t level_id, int8_t* state) {
  const CampaignEntry* campaign = CCampaignList::Get().FindCampaign(campaign_id);
  if (campaign == nullptr || campaign->ContentName() == nullptr) return false;
  const int8_t status = GetLevelContentStatus(level_id);
  if (state != nullptr) *state = status;
  return status != 1;
}

// The limit is strict: exactly 26,214,400 bytes left still gives 0. With 30,000,000 left, the
// first call for item 0 sets the flag and gives 6, and the next call gives 0 even if nothing more
// was read.
uint32_t MainMenuChoice(int32_t item, uint32_t bytes_left, bool* notice_shown) {
  switch (item) {
    case 0:
      if (!*notice_shown && bytes_left > kLargeReadBytes) {
        *notice_shown = true;
        return 6;
      }
      return 0;
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
      return static_cast<uint32_t>(item);
    // This also covers item 6, whose quit request is made by HandleSelectionScreen, and a negative
    // item when no row has the focus.
    default:
      return 0;
  }
}

void ResetSelectionScreens() { g_large_read_notice_shown = false; }

// Handles one pass of the current screen. `result` says that the screen is left and `choice` which
// way; a pass without a matching press or finished condition leaves both as they were. Confirm is
// mostly tested before back, so it wins when both are down in the same pass.
void CShellFlowBase::HandleSelectionScreen() {
  CProfileManager* profiles = CProfileManager::Get();
  CCampaignList& campaigns = CCampaignList::Get();
  CShellData& data = CShellData::Get();
  CGameSetup* setup = CGameSetup::Get();
  switch (screen) {
    case kMainMenu:
      if (TakeEither(kMenuAction, kMenuStart)) {
        const int32_t item = FocusedMenuItem(page);
        // Starting from the main menu forgets an earlier level pick, which the play menu would
        // otherwise take as a reason to skip its look for a save.
        if (item == 0) data.level_picked = 0;
        // The flag stays set after the first time, so it is compared with its value before the
        // call. Testing the flag alone would arm the read wait again on each later press.
        const bool shown_before = g_large_read_notice_shown;
        choice = MainMenuChoice(item, PackageBytesStillToRead(), &g_large_read_notice_shown);
        if (g_large_read_notice_shown && !shown_before) {
          // Back to the start screen's caching display, once.
          ArmReadWait();
          SetStartUpCacheFlag(false);
        }
        if (item == 4) SetLegendKindOf(kSelectionProfileSelection, 8);
        // MainMenuChoice has already given 0 for this item. The quit request comes on top of the
        // normal exit from the screen, which still proceeds below.
        if (item == 6) {
          LOG_INFO(logcat::kUI, "main menu: quit");
          CAppStateManager::Get().RequestQuit();
        }
        result = kShellResultProceed;
      } else if (TakeEither(kMenuBack, kMenuBButton)) {
        // Back leaves by the same choice as item 4.
        choice = 4;
        result = kShellResultProceed;
      } else {
        HandleFriendsButton();
      }
      return;
    case kCampaignSelection:
      // This screen waits for flag A and not for a button.
      if (campaigns.GetFlagA() != 0) {
        // The restart screen proceeds as soon as flag B is set, so one left over from here would
        // make it act without the player.
        campaigns.SetFlagB(0);
        if (profiles != nullptr) {
          // Both conditions must be read before ClearSettingsCreated below. The choice is 1 only
          // when neither holds.
          choice = !profiles->IsSettingsCreated() && !profiles->IsSnapshotCurrent() ? 1 : 0;
          profiles->ClearSettingsCreated();
        }
        result = kShellResultProceed;
      } else {
        HandleFriendsButton();
      }
      return;
    case kPlayMenu:
      if (TakeEither(kMenuAction, kMenuStart)) {
        const int32_t item = FocusedMenuItem(page);
        // The order of the tests matters: verification comes first, so that neither a picked level
        // nor an existing save gets round it. After that a picked level wins over a save.
        if (item == 0) {
          bool from_network = false;
          int8_t state = 0;
          if (setup != nullptr && UnverifiedDownloadedLevel(setup->CampaignId(), setup->LevelId(), &state)) {
            // A downloaded level is verified before it is played.
            CUIManager::Get().SetSelectedCampaign(setup->LevelId());
            // State 0, not verified yet, leads to 6; a failed check (-1) leads to 7.
            choice = state == 0 ? 6 : 7;
          } else if (data.level_picked != 0) {
            // A level picked by the player starts directly, without looking for the campaign's
            // save.
            choice = 0;
          } else if (setup != nullptr && profiles != nullptr &&
                     profiles->FindCampaignSave(setup->CampaignId(), &from_network)) {
            // A save was found, but it is used only if the record buffer can be prepared;
            // otherwise the choice is 1.
            choice = setup->PrepareRecordBuffer(true) ? 0 : 1;
          } else {
            // Reached when the campaign has no save, and also when the setup or the profile
            // manager is absent.
            choice = 2;
          }
        } else if (item >= 1 && item <= 3) {
          // Items 1 to 3 become choices 3 to 5, which keeps them apart from the 0, 1, 2, 6 and 7
          // that item 0 can give. Item 2, for example, gives 4.
          choice = static_cast<uint32_t>(item) + 2;
        }
        result = kShellResultProceed;
      } else if (TakeEither(kMenuBack, kMenuBButton)) {
        // Leaving the campaign's menu gives the front end its own background.
        ShellBankReload(CCampaignList::Get(), kNoBankCampaign, -1, 0);
        result = kShellResultBack;
      } else {
        HandleFriendsButton();
      }
      return;
    case kDifficulty:
      if (TakeEither(kMenuAction, kMenuStart) && profiles != nullptr) {
        const uint32_t difficulty = static_cast<uint32_t>(FocusedMenuItem(page));
        profiles->SetDifficulty(difficulty);
        profiles->SetDifficultyChosen(true);
        LOG_INFO(logcat::kUI, "difficulty %u chosen", difficulty);
      }
      // A separate test and not part of the press above, so a difficulty confirmed in this pass
      // leaves the screen at once, as does a flag that was already set on entry. The flag is
      // cleared when taken, or the next visit would skip the question.
      if (profiles != nullptr && profiles->IsDifficultyChosen()) {
        profiles->SetDifficultyChosen(false);
        choice = 0;
        result = kShellResultProceed;
      } else {
        BackElseFriends();
      }
      return;
    case kFreeSpaceCheck: {
      // The free-space check before a level is saved.
      uint32_t missing = 0;
      // No input is read here; the screen always leaves in the same pass, with 0 when there is
      // room and 1 when there is not.
      if (CheckFreeBlocks(kSaveBlocks, &missing)) {
        choice = 0;
      } else {
        // The message is published while the shortfall is known, before the choice that reports
        // it.
        PublishMissingBlocks("DiskSpaceMsg", "UI.Shell.DiskSpaceWarning.Heading", missing);
        choice = 1;
      }
      result = kShellResultProceed;
      return;
    }
    case kSaveSpaceWarning:
      // Only confirm leaves the warning; back is not read.
      if (TakeEither(kMenuAction, kMenuStart)) {
        choice = 0;
        result = kShellResultProceed;
      }
      return;
    case kRestart:
      if (campaigns.GetFlagB() != 0) {
        // Cleared as it is taken, so that one request is answered once.
        campaigns.SetFlagB(0);
        const uint32_t level = data.selected_level;
        // The campaign is derived from the selected level and may differ from the one the setup
        // holds, which is why the save test below looks at both.
        const uint32_t campaign = campaigns.FindCampaignOfLevel(level);
        bool from_network = false;
        int8_t state = 0;
        if (UnverifiedDownloadedLevel(campaign, level, &state)) {
          CUIManager::Get().SetSelectedCampaign(level);
          // Here an unverified level gives 1 and a failed one 3, unlike the 6 and 7 of the play
          // menu.
          choice = state == 0 ? 1 : 3;
        } else if (profiles != nullptr &&
            (profiles->FindCampaignSave(campaign, &from_network) ||
             (setup != nullptr && profiles->FindCampaignSave(setup->CampaignId(), &from_network)))) {
          // A save would be lost, so nothing is changed yet: the setup and the level pick are
          // written only once the overwrite screen is confirmed.
          choice = 0;
        } else {
          // With no save in the way the level is taken at once. The mark makes the play menu start
          // it without asking about saves.
          data.level_picked = 1;
          if (setup != nullptr) {
            setup->SelectCampaign(campaign);
            setup->SetLevelId(level);
          }
          choice = 2;
        }
        result = kShellResultProceed;
      } else {
        BackElseFriends();
      }
      return;
    case kRestartOverwrite:
      if (TakeEither(kMenuBack, kMenuBButton)) {
        result = kShellResultBack;
      } else if (TakeEither(kMenuAction, kMenuStart)) {
        // Only item 1 agrees to the overwrite; any other focus counts as going back and leaves the
        // save alone.
        if (FocusedMenuItem(page) == 1) {
          data.level_picked = 1;
          const uint32_t campaign = campaigns.FindCampaignOfLevel(data.selected_level);
          if (setup != nullptr) {
            setup->SelectCampaign(campaign);
            setup->SetLevelId(data.selected_level);
          }
          bool from_network = false;
          // The profile is saved only after a deletion, so a campaign without a save causes no
          // write here.
          if (profiles != nullptr && profiles->FindCampaignSave(campaign, &from_network)) {
            profiles->DeleteCampaignSave();
            profiles->Save();
          }
          result = kShellResultProceed;
        } else {
          result = kShellResultBack;
        }
      } else {
        HandleFriendsButton();
      }
      return;
    case kMultiplayer:
      if (TakeEither(kMenuAction, kMenuStart)) {
        const int32_t item = FocusedMenuItem(page);
        // Item 0 gives 1 when signed in and 0 when not; item 1 gives 2 whatever the sign-in state;
        // any other item gives 0.
        choice = item == 0 ? (COnlineManager::Get().IsSignedIn() ? 1 : 0) : item == 1 ? 2 : 0;
        result = kShellResultProceed;
      } else if (TakeEither(kMenuBack, kMenuBButton)) {
        // Leaving multiplayer puts back the profile's last campaign and level. The shell data and
        // the setup get the same level, so the single-player screens agree on it.
        if (setup != nullptr && profiles != nullptr) {
          setup->SelectCampaign(profiles->GetLastCampaign());
          data.selected_level = profiles->GetLastLevel();
          setup->SetLevelId(data.selected_level);
        }
        result = kShellResultBack;
      } else {
        HandleFriendsButton();
      }
      return;
    case kReplayList: {
      // A missing profile manager counts as an empty list. A row of 0 or more therefore implies
      // that `profiles` is not null, which the code below relies on when it reads records.
      const uint32_t count = profiles != nullptr ? profiles->GetReplayCount() : 0;
      SetLegendKindOf(kReplayList, count != 0 ? 8 : 9);
      if (TakeEither(kMenuBack, kMenuBButton)) {
        data.level_picked = 0;
        result = kShellResultBack;
      } else if (TakeEither(kMenuAction, kMenuStart)) {
        // With nothing to play, confirm leaves the list just as back does.
        if (count == 0) {
          result = kShellResultBack;
          return;
        }
        // A press on a row past the replays does nothing.
        const int32_t row = FocusedEntry(page, count);
        const ReplayRecord* replay = row >= 0 ? profiles->GetReplayRecord(static_cast<uint32_t>(row)) : nullptr;
        if (replay == nullptr) return;
        // The stored name is checked before StartFromRecording gets it. A refused name leaves the
        // player on the list.
        if (!IsSaveStorageName(replay->name, kSaveNameCapacity)) {
          LOG_ERROR(logcat::kUI, "replay %d refused: its name is not a save-storage name", row);
          return;
        }
        // A replay whose level is in no known campaign gives 2, and its recording is not opened.
        if (!campaigns.ContainsLevel(replay->level)) {
          choice = 2;
        } else {
          // The recording is opened before the level's verification is looked at, so a damaged
          // replay reports 1 whatever the state of its level. A missing setup counts as unreadable
          // too.
          if (setup == nullptr || !setup->StartFromRecording(replay->name)) {
            // A replay that cannot be read is not played: the damaged
            // replay's message instead of a level without its recording.
            LOG_ERROR(logcat::kUI, "replay %d cannot be read: not played", row);
            choice = 1;
            result = kShellResultProceed;
            return;
          }
          CUIManager::Get().SetSelectedCampaign(replay->level);
          int8_t state = 0;
          // A failed check (-1) gives 6 and any other unverified state 5; a verified level, or one
          // that was not downloaded, gives 4.
          if (UnverifiedDownloadedLevel(campaigns.FindCampaignOfLevel(replay->level), replay->level, &state))
            choice = state == -1 ? 6 : 5;
          else
            choice = 4;
        }
        result = kShellResultProceed;
      } else if (LatchButtonPress(kMenuDelete)) {
        // On an empty list the row is always -1, so the delete button does nothing there.
        const int32_t row = FocusedEntry(page, count);
        if (row < 0) return;
        // The row travels to the delete screen through the replay UI state, because the focus read
        // there belongs to that screen's own page.
        if (ReplayUiState* state = GetReplayUiState()) state->selectedIndex = static_cast<uint32_t>(row);
        choice = 0;
        result = kShellResultProceed;
      } else {
        HandleFriendsButton();
      }
      return;
    }
    case kReplayDelete:
      if (TakeEither(kMenuAction, kMenuStart)) {
        const int32_t item = FocusedMenuItem(page);
        if (item == 1 && profiles != nullptr) {
          const ReplayUiState* state = GetReplayUiState();
          // Only an index that names a replay is deleted.
          if (state != nullptr && state->selectedIndex < profiles->GetReplayCount())
            profiles->DeleteReplayByIndex(state->selectedIndex);
        }
        // Item 0 leaves without deleting. Any other focus keeps the question on the screen.
        if (item == 0 || item == 1) result = kShellResultProceed;
      } else if (TakeEither(kMenuBack, kMenuBButton)) {
        result = kShellResultProceed;
      }
      return;
    case kReplaySave:
      if (TakeEither(kMenuAction, kMenuStart)) {
        const uint32_t count = profiles != nullptr ? profiles->GetReplayCount() : 0;
        const int32_t row = FocusedEntry(page, count);
        // Confirming on an existing replay offers its name as the starting text; any other row
        // leaves the text as it was.
        if (row >= 0) SetReplayNameText(profiles->GetReplayRecord(static_cast<uint32_t>(row))->name);
        // The name screen proceeds as soon as this flag is set, so an old one would skip the
        // typing.
        SetReplayNameEntered(false);
        result = kShellResultProceed;
      } else {
        BackElseFriends();
      }
      return;
    case kReplayName:
      if (ReplayNameEntered()) {
        const char16_t* name = GetReplayNameText();
        if (!IsSaveStorageName(name, kSaveNameCapacity)) {
          // The keyboard stays for another name.
          SetReplayNameEntered(false);
          LOG_ERROR(logcat::kUI, "replay name refused: not a save-storage name");
          return;
        }
        // A name already in the list asks to overwrite that replay (0);
        // a new one is saved at once (1).
        if (profiles != nullptr && profiles->ReplayExists(name)) {
          choice = 0;
        } else {
          SetReplayNameEntered(false);
          choice = 1;
        }
        result = kShellResultProceed;
      } else {
        BackElseFriends();
      }
      return;
    case kReplayOverwrite:
      if (TakeEither(kMenuAction, kMenuStart)) {
        result = kShellResultProceed;
      } else {
        BackElseFriends();
      }
      return;
    case kReplaySaving:
      // A saved replay shows its notice (0), a failed save the failure (1).
      if (profiles != nullptr && profiles->IsSaveDone()) {
        choice = profiles->IsSaveOk() ? 0 : 1;
        result = kShellResultProceed;
        LOG_INFO(logcat::kUI, "replay %s", profiles->IsSaveOk() ? "saved" : "not saved");
      }
      return;
    case kSaveSaved:
      if (profiles != nullptr && profiles->IsSaveDone()) {
        // The numbers are the reverse of the replay's saving screen: here 1 is success and 0
        // failure.
        choice = profiles->IsSaveOk() ? 1 : 0;
        result = kShellResultProceed;
      }
      return;
    case kSaveClosing:
      // Only the end of the save matters here; whether it succeeded is not looked at.
      if (profiles != nullptr && profiles->IsSaveDone()) {
        if (CMenuSounds* menu = CMenuSounds::Get()) ShowMenu(false, menu, true);
        result = kShellResultProceed;
      }
      return;
    default:
      HandleOwnScreen();
      return;
  }
}
