// The input handlers of the single-player menu, the level choice, the saves
// and the replay lists.
#include "app/game_setup.h"
#include "app/profile/campaign_list.h"
#include "app/profile/profile_manager.h"
#include "core/debug/log.h"
#include "input/input_map_table.h"
#include "shell/shell_data.h"
#include "shell/shell_flow.h"
#include "ui/button_latches.h"
#include "ui/ui_list.h"
#include "ui/ui_widget.h"

namespace {
constexpr uint32_t kCampaignSelection = 18;
constexpr uint32_t kPlayMenu = 42;
constexpr uint32_t kDifficulty = 44;
constexpr uint32_t kFreeSpaceCheck = 47;
constexpr uint32_t kRestart = 50;
}  // namespace

void CShellFlowBase::HandleSelectionScreen() {
  CProfileManager* profiles = CProfileManager::Get();
  CCampaignList& campaigns = CCampaignList::Get();
  CShellData& data = CShellData::Get();
  CGameSetup* setup = CGameSetup::Get();
  switch (screen) {
    case kCampaignSelection:
      if (campaigns.GetFlagA() != 0) {
        campaigns.SetFlagB(0);
        if (profiles != nullptr) {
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
        if (item == 0) {
          bool from_network = false;
          if (data.level_picked != 0) {
            choice = 0;
          } else if (setup != nullptr && profiles != nullptr &&
                     profiles->FindCampaignSave(setup->CampaignId(), &from_network)) {
            choice = setup->PrepareRecordBuffer(true) ? 0 : 1;
          } else {
            choice = 2;
          }
        } else if (item >= 1 && item <= 3) {
          choice = static_cast<uint32_t>(item) + 2;
        }
        result = kShellResultProceed;
      } else if (TakeEither(kMenuBack, kMenuBButton)) {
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
      if (profiles != nullptr && profiles->IsDifficultyChosen()) {
        profiles->SetDifficultyChosen(false);
        choice = 0;
        result = kShellResultProceed;
      } else if (TakeEither(kMenuBack, kMenuBButton)) {
        result = kShellResultBack;
      } else {
        HandleFriendsButton();
      }
      return;
    case kFreeSpaceCheck:
      // The free-space check before a level: the save storage has room.
      choice = 0;
      result = kShellResultProceed;
      return;
    case kRestart:
      if (campaigns.GetFlagB() != 0) {
        campaigns.SetFlagB(0);
        const uint32_t level = data.selected_level;
        const uint32_t campaign = campaigns.FindCampaignOfLevel(level);
        bool from_network = false;
        if (profiles != nullptr && (profiles->FindCampaignSave(campaign, &from_network) ||
                                    (setup != nullptr && profiles->FindCampaignSave(setup->CampaignId(), &from_network)))) {
          choice = 0;
        } else {
          data.level_picked = 1;
          if (setup != nullptr) {
            setup->SelectCampaign(campaign);
            setup->SetLevelId(level);
          }
          choice = 2;
        }
        result = kShellResultProceed;
      } else if (TakeEither(kMenuBack, kMenuBButton)) {
        result = kShellResultBack;
      } else {
        HandleFriendsButton();
      }
      return;
    default:
      HandleOwnScreen();
      return;
  }
}
