/*
 * Connects the profile screens' widgets to the profile manager through callbacks registered by
 * hashed name at program start. Opening the list enumerates the profiles, publishes their names,
 * focuses the current row and then takes a snapshot of the current name for the later comparison.
 * Name entry only raises a create request; the screen's input handler carries it out. The update
 * callbacks act only when their count is 0, so later updates leave the player's focus alone.
 */
#include "shell/profile_screens.h"

#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "foundation/profile/profile_manager.h"
#include "shell/list_windows.h"
#include "shell/shell_data.h"
#include "ui/ui_callback_registration.h"
#include "ui/ui_keyboard.h"
#include "ui/ui_list.h"
#include "ui/ui_widget.h"

namespace {

// Only the address matters: it is the same token for each registration made here.
unsigned char g_profile_screens_token;
constexpr char16_t kDefaultName[] = u"Default";

// The names published: they outlive a refresh of the list.
char16_t g_profile_names[CProfileManager::kMaxProfiles][kProfileNameCapacity] = {};

uint32_t ProfileCount() {
  const CProfileManager* profiles = CProfileManager::Get();
  return profiles != nullptr ? profiles->GetProfileCount() : 0;
}

// The scroll mark appears from the eighth profile on.
bool ProfileScrollVisible(uint32_t, CUIWidget*) { return ProfileCount() > 7; }
bool ProfileMaxReachedMsgVisible(uint32_t, CUIWidget*) { return ProfileCount() >= CProfileManager::kMaxProfiles; }
bool ProfileSpaceMaxedVisible(uint32_t, CUIWidget*) { return ProfileCount() < CProfileManager::kMaxProfiles; }
bool CurrentIsDefault() {
  const CProfileManager* profiles = CProfileManager::Get();
  return profiles != nullptr && profiles->CurrentProfileName().Equals(kDefaultName);
}
bool DefaultProfileVisible(uint32_t, CUIWidget*) { return CurrentIsDefault(); }
// With no profile manager CurrentIsDefault is false, so this predicate answers true.
bool NotDefaultProfileVisible(uint32_t, CUIWidget*) { return !CurrentIsDefault(); }

bool RegisterProfileNames() {
  auto update = [](const char* name, UIUpdateCallback callback) {
    RegisterUICallback(kUIKindUpdate, &g_profile_screens_token, CrcString(0, name), CUIValue(callback));
  };
  auto visible = [](const char* name, UIVisibleCallback callback) {
    RegisterUICallback(kUIKindVisible, &g_profile_screens_token, CrcString(0, name), CUIValue(callback));
  };
  update("ProfileListUpdate", &ProfileListUpdate);
  update("ProfileNameSelectorUpdate", &ProfileNameSelectorUpdate);
  update("NewProfileMenuUpdate", &NewProfileMenuUpdate);
  update("DestructiveActionUpdate", &DestructiveActionUpdate);
  // Two names share one callback, as both screens need only the focus on child 0.
  update("ProfileDeleteConfirmUpdate", &DestructiveActionUpdate);
  visible("ProfileScrollVisible", &ProfileScrollVisible);
  visible("ProfileMaxReachedMsgVisible", &ProfileMaxReachedMsgVisible);
  visible("ProfileSpaceMaxedVisible", &ProfileSpaceMaxedVisible);
  visible("DefaultProfileVisible", &DefaultProfileVisible);
  visible("NotDefaultProfileVisible", &NotDefaultProfileVisible);
  RegisterUICallback(kUIKindTextEntryAction, &g_profile_screens_token, CrcStringConst("AddProfile"), CUIValue(&AddProfileAction));
  return true;
}

// Initialising this constant runs the registration; the value itself is not read.
[[maybe_unused]] const bool g_profile_screens_registered = RegisterProfileNames();

}  // namespace

void PublishProfileNames(CUIWidget* list) {
  CProfileManager* profiles = CProfileManager::Get();
  if (profiles == nullptr) return;
  const uint32_t index = profiles->GetCurrentIndex();
  const uint32_t count = profiles->GetProfileCount();
  for (uint32_t i = 0; i < count && i < CProfileManager::kMaxProfiles; ++i) {
    const ProfileName name = profiles->GetProfileName(i);
    // The length limit leaves one place in the row for the terminator.
    CopyRowText(g_profile_names[i], kProfileNameCapacity, name.Text(), kProfileNameCapacity - 1);
    // Published names count from 1, so index 0 becomes "ProfileName1".
    PublishShellTextNumbered("ProfileName%d", static_cast<int>(i + 1), g_profile_names[i], kProfileNameCapacity);
  }
  // The count is tested first because an empty list has no profile at index to compare or select.
  if (count != 0 && !profiles->CurrentProfileName().Equals(profiles->GetProfileName(index).Text()))
    profiles->SelectProfile(index);
  // The new-profile entry pushes the profiles down by one: index 2 focuses row 3. With no
  // profiles, index is focused without that shift.
  if (CUIList* rows = ListOf(list)) CUIWidget::FocusChild(rows, static_cast<int32_t>(index + (count != 0 ? 1 : 0)));
}

void ProfileListUpdate(uint32_t, CUIWidget* widget, bool, uint32_t count) {
  if (count != 0 || widget == nullptr) return;
  CProfileManager* profiles = CProfileManager::Get();
  if (profiles == nullptr) return;
  profiles->EnumerateProfiles();
  PublishProfileNames(widget);
  // This must follow PublishProfileNames, which may change the current profile; a snapshot taken
  // earlier could hold the previous name.
  profiles->SnapshotCurrentName();
}

void ProfileNameSelectorUpdate(uint32_t, CUIWidget* widget, bool, uint32_t count) {
  // The kind is checked before the cast, since CUIKeyboard's members may be used only on a
  // keyboard widget.
  if (count != 0 || widget == nullptr || widget->Kind() != CUIWidget::kKindKeyboard) return;
  static_cast<CUIKeyboard*>(widget)->SelectAcceptKey(true);
}

void NewProfileMenuUpdate(uint32_t, CUIWidget*, bool, uint32_t count) {
  if (count != 0) return;
  if (CProfileManager* profiles = CProfileManager::Get()) profiles->PrepareNewProfile();
}

void DestructiveActionUpdate(uint32_t, CUIWidget* widget, bool, uint32_t count) {
  if (count == 0 && widget != nullptr) CUIWidget::FocusChild(widget, 0);
}

void AddProfileAction() {
  if (CProfileManager* profiles = CProfileManager::Get()) profiles->SetCreateRequest(true);
}
