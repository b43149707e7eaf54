// The input handlers of the profile and options screens.
#include <string>

#include "app/foundation_hooks.h"
#include "core/debug/log.h"
#include "foundation/profile/profile_manager.h"
#include "input/input_map_table.h"
#include "online/online_manager.h"
#include "shell/option_screens.h"
#include "shell/shell_flow.h"
#include "shell/shell_services.h"
#include "ui/button_latches.h"
#include "ui/ui_list.h"
#include "ui/ui_widget.h"

namespace {

constexpr uint32_t kProfileSelection = 9;
constexpr uint32_t kProfileCreation = 13;
constexpr uint32_t kAudioOptions = 21;
constexpr uint32_t kVideoOptions = 22;

std::string Narrow(const char16_t* text) {
  std::string out;
  for (; text != nullptr && *text != 0; ++text) out.push_back(*text < 0x80 ? static_cast<char>(*text) : '?');
  return out;
}

}  // namespace

void CShellFlowBase::HandleProfileOptionsScreen() {
  CProfileManager* profiles = CProfileManager::Get();
  switch (screen) {
    case kProfileSelection: {
      const int32_t legend = GetLegendKind();
      const int32_t item = static_cast<int32_t>(FocusedMenuItem(page));
      if (TakeEither(kMenuBack, kMenuBButton)) {
        if (legend == 8 || legend == 9) {
          choice = 3;
          result = kShellResultProceed;
        }
      } else if (TakeEither(kMenuAction, kMenuStart)) {
        if (item == 0) {
          choice = profiles != nullptr && profiles->GetProfileCount() >= CProfileManager::kMaxProfiles ? 1 : 0;
        } else if (profiles != nullptr) {
          profiles->SelectProfile(static_cast<uint32_t>(item - 1));
          if (profiles->IsLoadFailed())
            choice = 4;
          else
            choice = profiles->IsSnapshotCurrent() ? 3 : 6;
        }
        result = kShellResultProceed;
      } else {
        HandleFriendsButton();
      }
      // The legend follows the focus.
      const int32_t kind = GetLegendKind();
      if (item == 0) {
        if (kind == 8) SetLegendKind(9);
        if (kind == 13) SetLegendKind(10);
      } else {
        if (kind == 9) SetLegendKind(8);
        if (kind == 10) SetLegendKind(13);
      }
      return;
    }
    case kProfileCreation:
      if (profiles != nullptr && profiles->IsCreateRequested()) {
        profiles->SetCreateRequest(false);
        const uint32_t before = profiles->GetProfileCount();
        profiles->CreateProfile(false);
        const bool made = profiles->GetProfileCount() > before;
        choice = made ? 1 : 0;
        if (made) {
          LOG_INFO(logcat::kUI, "profile %s created", Narrow(profiles->CurrentProfileName().Text()).c_str());
          ApplyProfileOptions();
        }
        result = kShellResultProceed;
      } else if (TakeEither(kMenuBack, kMenuBButton)) {
        result = kShellResultBack;
      } else {
        HandleFriendsButton();
      }
      return;
    case kAudioOptions:
    case kVideoOptions:
      if (LatchButtonPress(kMenuDelete)) {
        if (screen == kAudioOptions)
          ResetAudioOptions();
        else
          ResetVideoOptions();
      } else if (TakeEither(kMenuBButton, kMenuBack)) {
        if (profiles != nullptr) {
          if (screen == kAudioOptions)
            profiles->SetAudioOptions(CurrentAudioOptions());
          else
            profiles->SetVideoOptions(CurrentVideoOptions());
          LOG_INFO(logcat::kUI, "%s options stored in the profile", screen == kAudioOptions ? "audio" : "video");
        }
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
