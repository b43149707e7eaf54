// The input handlers of the profile and options screens.
#include "shell/profile_option_screens.h"

#include <string>

#include "app/foundation_hooks.h"
#include "core/debug/log.h"
#include "foundation/profile/profile_manager.h"
#include "foundation/profile/save_name_rules.h"
#include "foundation/profile/save_storage.h"
#include "input/input_map_table.h"
#include "online/online_manager.h"
#include "shell/option_screens.h"
#include "shell/shell_data.h"
#include "shell/shell_flow.h"
#include "shell/shell_services.h"
#include "ui/button_latches.h"
#include "ui/ui_list.h"
#include "ui/ui_widget.h"

namespace {

// These are the values of screen that HandleProfileOptionsScreen handles itself; any other value
// goes to HandleOwnScreen.
constexpr uint32_t kProfileSelection = 9;
constexpr uint32_t kProfileDeleteConfirm = 12;
constexpr uint32_t kProfileCreation = 13;
constexpr uint32_t kProfileChangeWarning = 16;
constexpr uint32_t kAudioOptions = 21;
constexpr uint32_t kVideoOptions = 22;
constexpr uint32_t kControllerOptions = 25;

// The profile selection's choices.
constexpr uint32_t kChoiceNewProfile = 0;
constexpr uint32_t kChoiceListFull = 1;
constexpr uint32_t kChoiceDelete = 2;
constexpr uint32_t kChoiceSameProfile = 3;
constexpr uint32_t kChoiceLoadFailed = 4;
constexpr uint32_t kChoiceInvitation = 5;
constexpr uint32_t kChoiceOtherProfile = 6;
constexpr uint32_t kChoiceNoSpace = 7;

// Makes text for the log only. Each UTF-16 unit from 0x80 up becomes one '?', so a surrogate pair
// gives two, and null gives an empty string.
std::string Narrow(const char16_t* text) {
  std::string out;
  for (; text != nullptr && *text != 0; ++text) out.push_back(*text < 0x80 ? static_cast<char>(*text) : '?');
  return out;
}

char16_t FoldAToZ(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; }

// Both pointers must be non-null. Names of different length part at the shorter one's terminator:
// for "ab" and "ABC" the third step compares 0 with 'C' and answers false.
bool SameNameNoCase(const char16_t* a, const char16_t* b) {
  for (;; ++a, ++b) {
    if (FoldAToZ(*a) != FoldAToZ(*b)) return false;
    if (*a == 0) return true;
  }
}

}  // namespace

// One name shared by two screens: the profile list writes it when deletion is chosen, and the
// confirmation reads it back.
ProfileName& PendingProfileName() {
  static ProfileName pending;
  return pending;
}

bool IsProfileNameListed(const CProfileManager& profiles, const char16_t* name) {
  if (name == nullptr) return false;
  const uint32_t count = profiles.GetProfileCount();
  for (uint32_t i = 0; i < count && i < CProfileManager::kMaxProfiles; ++i) {
    const ProfileName listed = profiles.GetProfileName(i);
    if (SameNameNoCase(listed.Text(), name)) return true;
  }
  return false;
}

// Null and empty names are refused before the storage rules are asked. Whether the name is already
// listed is a separate question, put to IsProfileNameListed.
bool IsUsableProfileName(const char16_t* name) {
  if (name == nullptr || *name == 0) return false;
  for (const char16_t* c = name; *c != 0; ++c)
    if (*c < 0x20 || *c == 0x7F) return false;
  // The name becomes the profile's save container: the save storage's own
  // name rules apply, within the profile name's 16 characters.
  return IsSaveStorageName(name, kProfileNameCapacity) && !IsReservedProfileName(name);
}

// Handles one input per call for the current screen. A handler leaves its screen by setting
// result, and choice tells the flow which way to go where there are several. The tests form
// else-if chains, so their order decides which button wins when several are pressed.
void CShellFlowBase::HandleProfileOptionsScreen() {
  CProfileManager* profiles = CProfileManager::Get();
  switch (screen) {
    case kProfileSelection: {
      const int32_t legend = GetLegendKind();
      // Row 0 is the new-profile entry, so row n stands for profile n - 1: row 3 selects profile
      // index 2.
      const int32_t item = static_cast<int32_t>(FocusedMenuItem(page));
      const uint32_t count = profiles != nullptr ? profiles->GetProfileCount() : 0;
      if (TakeEither(kMenuBack, kMenuBButton)) {
        // Only where the list was called from the main menu is there a way back.
        if (legend == 8 || legend == 9) {
          choice = kChoiceSameProfile;
          result = kShellResultProceed;
        }
      } else if (TakeEither(kMenuAction, kMenuStart)) {
        if (item <= 0) {
          // A full list is reported before the free space is looked at, so kChoiceNoSpace means
          // there was still room for another profile in the list.
          if (count >= CProfileManager::kMaxProfiles)
            choice = kChoiceListFull;
          else
            choice = CheckFreeBlocks(kNewProfileBlocks, nullptr) ? kChoiceNewProfile : kChoiceNoSpace;
          result = kShellResultProceed;
        } else if (profiles != nullptr && static_cast<uint32_t>(item - 1) < count) {
          profiles->SelectProfile(static_cast<uint32_t>(item - 1));
          // The front end's option records follow the profile now current.
          ApplyProfileOptions();
          CShellData& data = CShellData::Get();
          // A failed load outranks the rest. An invitation is followed only when signed in, and
          // its flag is cleared here so that it is acted on once.
          if (profiles->IsLoadFailed()) {
            choice = kChoiceLoadFailed;
          } else if (COnlineManager::Get().IsSignedIn() && data.Flag(kShellFlagInvitationAccepted)) {
            data.SetFlag(kShellFlagInvitationAccepted, false);
            profiles->ClearSettingsCreated();
            choice = kChoiceInvitation;
          } else {
            // The snapshot is taken by ProfileListUpdate on the list's first update, so this tells
            // whether the player picked the profile that was current when the list opened.
            choice = profiles->IsSnapshotCurrent() ? kChoiceSameProfile : kChoiceOtherProfile;
            profiles->ClearSettingsCreated();
          }
          LOG_INFO(logcat::kUI, "profile %s picked (choice %u)",
                   Narrow(profiles->CurrentProfileName().Text()).c_str(), choice);
          result = kShellResultProceed;
        }
      } else if (LatchButtonPress(kMenuDelete)) {
        // Only a listed profile may be named for deletion.
        if (profiles != nullptr && item >= 1 && static_cast<uint32_t>(item - 1) < count) {
          // The name is kept rather than the index, since the deletion happens later on another
          // screen.
          PendingProfileName() = profiles->GetProfileName(static_cast<uint32_t>(item - 1));
          choice = kChoiceDelete;
          result = kShellResultProceed;
        }
      } else {
        HandleFriendsButton();
      }
      // The legend follows the focus.
      const int32_t kind = GetLegendKind();
      // Legends come in pairs: 9 and 10 while row 0 has the focus, 8 and 13 otherwise. The current
      // kind picks the pair, so a list showing 13 changes to 10 and never to 9. This is why the
      // way back above accepts both 8 and 9.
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
        // AddProfileAction raises the request. It is lowered before the name is judged, so a
        // refused name is not tried again on the next call.
        profiles->SetCreateRequest(false);
        ProfileName typed;
        typed.Assign(GetProfileNameText());  // the first 16 characters
        // The checks see the name after it is cut, so two typed names that differ only from the
        // 17th character on count as the same name.
        if (IsProfileNameListed(*profiles, typed.Text()) || !IsUsableProfileName(typed.Text())) {
          LOG_INFO(logcat::kUI, "profile name %s refused: listed already or not a save name",
                   Narrow(typed.Text()).c_str());
          choice = 0;
        } else {
          // Success is judged by the profile count growing, for example from 2 to 3.
          const uint32_t before = profiles->GetProfileCount();
          profiles->CreateProfile(false);
          const bool made = profiles->GetProfileCount() > before;
          choice = made ? 1 : 0;
          if (made) {
            LOG_INFO(logcat::kUI, "profile %s created", Narrow(profiles->CurrentProfileName().Text()).c_str());
            ApplyProfileOptions();
          }
        }
        // A refused or failed creation also proceeds; only choice, 0 or 1, tells the flow the
        // outcome.
        result = kShellResultProceed;
      } else if (TakeEither(kMenuBack, kMenuBButton)) {
        result = kShellResultBack;
      } else {
        HandleFriendsButton();
      }
      return;
    case kProfileDeleteConfirm:
      // The screen opens on item 0: a confirmation deletes only on item 1.
      if (TakeEither(kMenuAction, kMenuStart)) {
        // On any other item the press still leaves the screen, with nothing deleted.
        if (FocusedMenuItem(page) == 1 && profiles != nullptr) {
          const ProfileName name = PendingProfileName();
          profiles->DeleteProfile(name);
          ApplyProfileOptions();
          LOG_INFO(logcat::kUI, "profile %s deleted", Narrow(name.Text()).c_str());
        }
        result = kShellResultProceed;
      } else if (TakeEither(kMenuBack, kMenuBButton)) {
        result = kShellResultProceed;
      }
      return;
    case kProfileChangeWarning:
      if (TakeEither(kMenuAction, kMenuStart)) {
        result = kShellResultProceed;
      } else if (TakeEither(kMenuBack, kMenuBButton)) {
        if (profiles != nullptr) {
          // Backing out of the warning returns to the snapshot profile, and the option records
          // must then be loaded from it again. Confirming keeps the newly picked one.
          profiles->SelectSnapshotProfile();
          ApplyProfileOptions();
        }
        result = kShellResultProceed;
      }
      return;
    case kAudioOptions:
    case kVideoOptions:
      // A reset stays on the screen and does not write to the profile. The current values are
      // stored only when the player goes back.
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
    case kControllerOptions:
      // The focus is tested first, so on other items TakeEither is not called and the action press
      // is not taken here.
      if (FocusedMenuItem(page) == 0 && TakeEither(kMenuAction, kMenuStart)) {
        choice = 0;
        result = kShellResultProceed;
        return;
      }
      if (LatchButtonPress(kMenuDelete)) {
        ResetControllerOptions();
      } else if (TakeEither(kMenuBButton, kMenuBack)) {
        if (profiles != nullptr) {
          // As with audio and video, the settings reach the profile on the way out. Without a
          // manager the screen still closes, but nothing is stored.
          profiles->SetControllerOptions(CurrentControllerSettings());
          LOG_INFO(logcat::kUI, "controller options stored in the profile");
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
