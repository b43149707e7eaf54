/*
 * Feeds the sign-in pages through callbacks that are registered under hashed names during static
 * initialisation. Update callbacks get a call count, 0 on the first call, and mostly fill
 * file-level buffers or CShellData; visibility callbacks work out their answer from shared state
 * each time. Stored accounts are listed while the UI manager's screen context points at them,
 * which ListedAccounts decides for the rows, the arrow and the refresh. The passcode entry lives
 * in CShellData, where its count is both the next slot to write and the slot outlined as selected.
 */
#include "shell/sign_in_screens.h"

#include <algorithm>

#include "app/level/loading_screen.h"
#include "core/debug/log.h"
#include "core/locale/format_wide_string.h"
#include "core/locale/language.h"
#include "core/locale/localized_text.h"
#include "core/text/crc_string.h"
#include "core/time/clock.h"
#include "online/online_manager.h"
#include "platform/region/console_settings.h"
#include "shell/list_windows.h"
#include "shell/shell_data.h"
#include "shell/shell_services.h"
#include "shell/startup_screens.h"
#include "ui/button_latches.h"
#include "ui/console_ui_manager.h"
#include "ui/ui_callback_registration.h"
#include "ui/ui_list.h"
#include "ui/ui_manager.h"
#include "ui/ui_widget.h"

namespace {

// Its address identifies this file's registrations; the value is not read here.
unsigned char g_sign_in_token;
constexpr uint32_t kCacheStartMenuScreen = 2;
constexpr uint32_t kCacheTextChars = 64;
constexpr uint32_t kAccountRowChars = 63;
constexpr char16_t kNoAccountRow[] = u" ---- ";

// Row texts have static storage because they are published to the UI and must outlive the callback
// that fills them. The extra element holds the terminator.
char16_t g_account_names[kShellAccountRows][kAccountRowChars + 1] = {};
char16_t g_cache_text[kCacheTextChars + 1] = {};

// One row stands ahead of the accounts, hence the + 1: three accounts make a list of four rows.
// While no list is held, that first row is the one left visible.
bool AccountVisible(uint32_t, CUIWidget* row) {
  if (row == nullptr) return false;
  uint32_t count = 0;
  if (ListedAccounts(&count) == nullptr) return CUIWidget::IndexInParent(row) == 0;
  return ListRowVisible(row, static_cast<int32_t>(count) + 1);
}

// ListedAccounts must run first, since it fills the count that the second operand reads; &&
// guarantees that order.
bool ChooseAccountDownArrowVisible(uint32_t, CUIWidget* arrow) {
  uint32_t count = 0;
  return ListedAccounts(&count) != nullptr && ListHasRowsBelow(arrow, static_cast<int32_t>(count), 7);
}

// The passcode slot of a marker or outline: the widget's parent, numbered
// among its own siblings; -1 without one.
int32_t PasscodeSlotOf(const CUIWidget* widget) {
  if (widget == nullptr || widget->Parent() == nullptr) return -1;
  return CUIWidget::IndexInParent(widget->Parent());
}

// With two buttons entered, slots 0 and 1 show markers, slot 2 the selected outline, and slots 0,
// 1 and 3 the plain outline. With all four entered no slot is selected.
bool PasscodeMarkerVisible(uint32_t, CUIWidget* widget) {
  const int32_t slot = PasscodeSlotOf(widget);
  return slot >= 0 && static_cast<uint32_t>(slot) < CShellData::Get().passcode_count;
}
bool PasscodeOutlineSelectedVisible(uint32_t, CUIWidget* widget) {
  const int32_t slot = PasscodeSlotOf(widget);
  return slot >= 0 && static_cast<uint32_t>(slot) == CShellData::Get().passcode_count;
}
// The test for slot >= 0 matters most here: -1 cast to unsigned differs from any valid count, so a
// widget without a parent would otherwise be shown.
bool PasscodeOutlineVisible(uint32_t, CUIWidget* widget) {
  const int32_t slot = PasscodeSlotOf(widget);
  return slot >= 0 && static_cast<uint32_t>(slot) != CShellData::Get().passcode_count;
}

bool CacheLoadingVisible(uint32_t, CUIWidget*) { return CUIManager::Get().CurrentScreen() == kCacheStartMenuScreen; }
bool AppearOfflineVisible(uint32_t, CUIWidget*) {
  return (CUIManager::Get().option_bits & CUIManager::kOptionAppearOffline) != 0;
}
bool UseSpeakersVisible(uint32_t, CUIWidget*) { return CUIManager::Get().VoiceFlag(); }
bool IsOnlineGameVisible(uint32_t, CUIWidget*) { return !CUIManager::Get().IsLanMode(); }
bool MPSignOutVisible(uint32_t, CUIWidget*) { return true; }
bool AsianJewelVisible(uint32_t, CUIWidget*) { return platform::ConsoleSettings().GameRegion() == 2; }
bool ProfanityOptionVisible(uint32_t, CUIWidget*) { return GetLanguage() == kLanguageEnglish; }

// The hashed string is the key, not the function's name: "ConsolePasscodeVisible", for example,
// leads to PasscodeMarkerVisible. The two lambdas differ in callback type and registration kind,
// so a callback of the wrong signature does not compile.
bool RegisterSignInNames() {
  auto update = [](const char* name, UIUpdateCallback callback) {
    RegisterUICallback(kUIKindUpdate, &g_sign_in_token, CrcString(0, name), CUIValue(callback));
  };
  auto visible = [](const char* name, UIVisibleCallback callback) {
    RegisterUICallback(kUIKindVisible, &g_sign_in_token, CrcString(0, name), CUIValue(callback));
  };
  update("LoginUpdate", &LoginUpdate);
  update("ChooseAccountsListUpdate", &ChooseAccountsListUpdate);
  update("ConsolePasscodeEntryUpdate", &ConsolePasscodeEntryUpdate);
  update("CacheLoadingUpdate", &CacheLoadingUpdate);
  visible("AccountVisible", &AccountVisible);
  visible("ChooseAccountDownArrowVisible", &ChooseAccountDownArrowVisible);
  visible("ConsolePasscodeVisible", &PasscodeMarkerVisible);
  visible("ConsolePasscodeOutlineSelectedVisible", &PasscodeOutlineSelectedVisible);
  visible("ConsolePasscodeOutlineVisible", &PasscodeOutlineVisible);
  visible("CacheLoadingVisible", &CacheLoadingVisible);
  visible("AppearOfflineVisible", &AppearOfflineVisible);
  visible("UseSpeakersVisible", &UseSpeakersVisible);
  visible("IsOnlineGame", &IsOnlineGameVisible);
  visible("MPSignOutVisible", &MPSignOutVisible);
  visible("AsianJewelVisible", &AsianJewelVisible);
  visible("ProfanityOptionVisible", &ProfanityOptionVisible);
  return true;
}

// Registration is a side effect of initialising this constant, so no other code has to call it.
[[maybe_unused]] const bool g_sign_in_registered = RegisterSignInNames();

}  // namespace

// The context is compared by address with the online manager's array. The count is capped at the
// number of row buffers, so 20 stored accounts give 16, and it is set to 0 when null is returned.
// Callers may pass a null count.
const OnlineAccount* ListedAccounts(uint32_t* count) {
  COnlineManager& online = COnlineManager::Get();
  const bool listed = CUIManager::Get().ScreenContext() == online.stored;
  if (count != nullptr) *count = listed ? std::min<uint32_t>(online.stored_count, kShellAccountRows) : 0;
  return listed ? online.stored : nullptr;
}

void LoginUpdate(uint32_t, CUIWidget*, bool, uint32_t count) {
  if (count == 0) OpenLoadingScreen(true);
}

// Call 1 picks the opening focus: row 1, the first account, or row 0 when there is none. Later
// calls step in when the focused account is gone: row 5 with three accounts gives 4 >= 3 and
// returns to row 1, while row 3 gives 2 >= 3, false, and stays.
int32_t AccountListFocus(uint32_t call, int32_t focused, uint32_t accounts, bool listed) {
  if (call == 1) return listed && accounts != 0 ? 1 : 0;
  if (focused >= 1 && static_cast<uint32_t>(focused - 1) >= accounts) return 1;
  return -1;
}

// Call 0 does nothing, so the opening focus is set on call 1, the value AccountListFocus tests
// for.
void ChooseAccountsListUpdate(uint32_t, CUIWidget* widget, bool, uint32_t count) {
  if (count == 0) return;
  CUIList* list = ListOf(widget);
  const int32_t focused = list != nullptr ? list->GetSelection() : 0;
  // All rows go back to the placeholder before the names are copied in, so an account that has
  // left the list leaves no old name behind.
  for (uint32_t i = 0; i < kShellAccountRows; ++i) {
    CopyRowText(g_account_names[i], kAccountRowChars + 1, kNoAccountRow, kAccountRowChars);
    PublishShellTextNumbered("LiveAccount%d", static_cast<int>(i + 1), g_account_names[i], kAccountRowChars + 1);
  }
  uint32_t accounts = 0;
  const OnlineAccount* stored = ListedAccounts(&accounts);
  for (uint32_t i = 0; stored != nullptr && i < accounts; ++i) {
    char16_t wide[kAccountRowChars + 1] = {};
    // The size test ends the loop for a name that fills its array without a terminator. Going
    // through unsigned char keeps a byte such as 0xE9 at 0x00E9 where char is signed, instead of
    // 0xFFE9.
    for (uint32_t c = 0; c < sizeof stored[i].name && stored[i].name[c] != 0; ++c)
      wide[c] = static_cast<char16_t>(static_cast<unsigned char>(stored[i].name[c]));
    CopyRowText(g_account_names[i], kAccountRowChars + 1, wide, kAccountRowChars);
  }
  const int32_t focus = AccountListFocus(count, focused, accounts, stored != nullptr);
  // A focus that is already right is not set again.
  if (focus >= 0 && list != nullptr && focus != focused) CUIWidget::FocusChild(list, focus);
}

// The count doubles as the write index, so the bound must be tested before the store. A refused
// button changes neither argument.
bool TakePasscodeButton(uint8_t (&digits)[kPasscodeButtons], uint32_t& count, uint32_t code) {
  if (count >= kPasscodeButtons || code == 0) return false;
  digits[count++] = static_cast<uint8_t>(code);
  return true;
}

// The first call empties the entry and then goes on to read a button in the same call.
void ConsolePasscodeEntryUpdate(uint32_t, CUIWidget*, bool, uint32_t count) {
  CShellData& data = CShellData::Get();
  if (count == 0) {
    for (uint8_t& digit : data.passcode_digits) digit = 0;
    data.passcode_count = 0;
  }
  // This test comes before the read, so the call that stores the fourth button still hands the
  // full entry to the UI manager; later calls leave here.
  if (data.passcode_count >= kPasscodeButtons) return;
  if (TakePasscodeButton(data.passcode_digits, data.passcode_count, ReadPasscodeButton()))
    LOG_INFO(logcat::kUI, "passcode: %u of 4 button(s) entered", data.passcode_count);
  // The UI manager compares what was entered when the page is confirmed.
  static_cast<CConsoleUIManager&>(CUIManager::Get()).SetPasscodeEntry(data.passcode_digits);
}

// At 4700 ms the remainder is 700, which gives ".. ". Each string is three characters long, so the
// message keeps its length while it animates.
const char16_t* CacheLoadingDots(uint32_t ms) {
  const uint32_t d = ms % 2000;
  return d < 500 ? u".  " : d < 1000 ? u".. " : d < 1500 ? u"..." : u"   ";
}

void CacheLoadingUpdate(uint32_t, CUIWidget* widget, bool, uint32_t) {
  const char16_t* arguments[] = {CacheLoadingDots(CClock::GetRealClock().GetTotal())};
  const char16_t* format = GetLocalizedTextByName("UI.Shell.StartMenu.CacheLoading");
  // Without a localised text the format "%1" shows the dots alone.
  FormatWideString(g_cache_text, kCacheTextChars + 1, format != nullptr ? format : u"%1", arguments, 1);
  PublishShellText("CacheLoadingEllipsis", g_cache_text, kCacheTextChars + 1);
  // The visibility is set on the first child of this widget's parent, not on the widget that was
  // passed in.
  CUIWidget* first = widget != nullptr ? CUIWidget::GetChild(widget->Parent(), 0) : nullptr;
  if (first != nullptr) first->SetVisibilityMode(StartUpCacheFlag() ? 0 : 2);
}
