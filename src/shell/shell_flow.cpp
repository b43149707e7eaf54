/*
 * Turns menu button presses into one answer per frame for the UI manager. Update clears the
 * answer, lets the pre-checks claim the frame, and otherwise calls the handler that the table
 * holds for the current screen; the handlers here leave their answer in result and choice, which
 * Update hands on at its end. The base constructor fills the table with the idle handler, and
 * CShellFlow then overwrites it from kShellScreens. A pulled controller is found by a pre-check,
 * while a failed level package forces an extra run of Update from outside the frame loop.
 */
#include "shell/shell_flow.h"

#include <atomic>

#include "app/app_state.h"
#include "app/game_setup.h"
#include "app/profile/campaign_list.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "hud/hud_services.h"
#include "input/active_controller_port.h"
#include "input/controller_polling.h"
#include "input/input_map_table.h"
#include "online/online_manager.h"
#include "shell/menu_flow.h"
#include "shell/shell_data.h"
#include "shell/shell_services.h"
#include "shell/shell_state.h"
#include "ui/button_latches.h"
#include "ui/ui_callback_registration.h"
#include "ui/ui_manager.h"
#include "ui/ui_widget.h"
#include "ui/ui_widget_kinds.h"

namespace {

// Screens the controller check leaves alone.
constexpr uint32_t kExemptScreens[] = {174, 84, 83, 58,  59,  60,  89,  6, 7,  39,
                                       41,  33, 74, 107, 167, 172, 173, 0, 112};
constexpr uint32_t kLobbyScreen = 126;
constexpr uint32_t kLoadingScreen = 84;
constexpr uint32_t kFadeOutScreen = 83;
constexpr uint32_t kNetworkErrorScreen = 2;

// The focused item of the page's list, -1 when the page has no list.
int32_t ListFocus(const CUIWidget* page) {
  // The list is looked for before its selection is read, so callers can tell a page without a list
  // (-1) from a list with its first item focused (0).
  if (page == nullptr || CUIWidget::FindListChild(page) == nullptr) return -1;
  return CUIWidget::GetListSelection(page);
}

// Whether the campaign the game-setup record names is a versus campaign
// (the campaign's flag byte; the list's first campaign when not listed).
bool SetupCampaignIsVersus() { return CCampaignList::Get().IsCurrentCampaignFlagged(); }

}  // namespace

void ControllerLostUpdate(uint32_t, CUIWidget*, bool, uint32_t count) {
  if (count == 0) PublishControllerLostPort(ChosenControllerPort());
}

namespace {
unsigned char g_controller_lost_token;
bool RegisterControllerLost() {
  RegisterUICallback(kUIKindUpdate, &g_controller_lost_token, CrcStringConst("ControllerLostUpdate"),
                     CUIValue(&ControllerLostUpdate));
  return true;
}
// Initialising this constant is what runs the registration, during static initialisation and
// without a call from elsewhere.
[[maybe_unused]] const bool g_controller_lost_registered = RegisterControllerLost();
}  // namespace

bool IsControllerLossExempt(uint32_t screen) {
  // The loading and fade-out screens are listed too. Since the check looks at the present
  // connection and not at the moment of pulling, a controller lost there is noticed on the next
  // screen that is not exempt, if it is still missing.
  for (uint32_t exempt : kExemptScreens)
    if (exempt == screen) return true;
  return false;
}

bool FrontEndRunningOrRequested() {
  // Without a setup record only the running state counts.
  const CGameSetup* setup = CGameSetup::Get();
  return CShellState::Get().IsActive() || (setup != nullptr && setup->FrontEndRequested());
}

bool CShellFlowBase::TakeEither(uint32_t first, uint32_t second) {
  // The second is asked only when the first took nothing.
  return LatchButtonPress(first) || LatchButtonPress(second);
}

CShellFlowBase::CShellFlowBase() {
  for (uint32_t i = 0; i < kShellScreenCount; ++i) Assign(i, ShellHandler::kUnassigned, nullptr, 0);
}

// Some of these members are virtual. A pointer to a virtual member dispatches when it is called,
// so an override in a derived class is reached through the same table entry.
CShellFlowBase::Handler CShellFlowBase::HandlerFor(ShellHandler kind) const {
  switch (kind) {
    case ShellHandler::kUnassigned:
      return &CShellFlowBase::Unassigned;
    case ShellHandler::kNoInput:
      return &CShellFlowBase::NoInput;
    case ShellHandler::kConfirm:
      return &CShellFlowBase::HandleConfirm;
    case ShellHandler::kYesNo:
      return &CShellFlowBase::HandleYesNo;
    case ShellHandler::kYesNoWithBack:
      return &CShellFlowBase::HandleYesNoWithBack;
    case ShellHandler::kBackOnly:
      return &CShellFlowBase::HandleBackOnly;
    case ShellHandler::kAnyButton:
      return &CShellFlowBase::HandleAnyButton;
    case ShellHandler::kListChoice:
      return &CShellFlowBase::HandleListChoice;
    case ShellHandler::kBackOrFriends:
      return &CShellFlowBase::HandleBackOrFriends;
    case ShellHandler::kLobbyTabs:
      return &CShellFlowBase::HandleLobbyTabs;
    case ShellHandler::kControllerLost:
      return &CShellFlowBase::HandleControllerLost;
    case ShellHandler::kStartUp:
      return &CShellFlowBase::HandleStartUpScreen;
    case ShellHandler::kSelection:
      return &CShellFlowBase::HandleSelectionScreen;
    case ShellHandler::kLevel:
      return &CShellFlowBase::HandleLevelScreen;
    case ShellHandler::kProfileOptions:
      return &CShellFlowBase::HandleProfileOptionsScreen;
    case ShellHandler::kMultiplayer:
      return &CShellFlowBase::HandleMultiplayerScreen;
    case ShellHandler::kOnline:
      return &CShellFlowBase::HandleOnlineScreen;
    case ShellHandler::kBonus:
      return &CShellFlowBase::HandleBonusScreen;
    case ShellHandler::kLobbySetup:
      return &CShellFlowBase::HandleLobbySetupScreen;
    case ShellHandler::kLobbyPlayers:
      return &CShellFlowBase::HandleLobbyPlayersScreen;
  }
  // The switch has no default, so a compiler can warn about a kind left out of it. Such a value
  // ends here and gets the idle handler.
  return &CShellFlowBase::Unassigned;
}

void CShellFlowBase::Assign(uint32_t index, ShellHandler kind, Handler handler, int32_t legend_kind) {
  if (index >= kShellScreenCount) return;
  handlers[index].object = this;
  // An explicit handler wins over the kind, but the kind is still recorded below, so HandlerOf
  // then reports the kind and not the handler that runs.
  handlers[index].handler = handler != nullptr ? handler : HandlerFor(kind);
  handler_kinds[index] = kind;
  legend_kinds[index] = legend_kind;
}

int32_t CShellFlowBase::GetLegendKind() const { return LegendKindOf(CUIManager::Get().CurrentScreen()); }

void CShellFlowBase::SetLegendKind(int32_t kind) { SetLegendKindOf(CUIManager::Get().CurrentScreen(), kind); }

void CShellFlowBase::HandleConfirm() {
  // The press is taken before the focus is looked at, so accepting on item 1 or lower uses the
  // press up without a result. A page without a list has focus -1 and passes the test.
  const bool taken = TakeEither(kMenuAction, kMenuStart);
  if (ListFocus(page) > 0) return;
  if (taken) result = kShellResultProceed;
}

void CShellFlowBase::HandleYesNo() {
  // Both pairs are asked before the answer is formed, so a back press is taken even on a list
  // page, where AnswerYesNo ignores it.
  const bool confirm = TakeEither(kMenuAction, kMenuStart);
  const bool cancel = TakeEither(kMenuBack, kMenuBButton);
  AnswerYesNo(confirm, cancel);
}

void CShellFlowBase::HandleYesNoWithBack() {
  const bool confirm = TakeEither(kMenuAction, kMenuStart);
  // The legend kind is tested first; under any other kind the back buttons are not even asked.
  const bool cancel = GetLegendKind() == 6 && TakeEither(kMenuBack, kMenuBButton);
  AnswerYesNo(confirm, cancel);
}

void CShellFlowBase::AnswerYesNo(bool confirm, bool cancel) {
  const int32_t focus = ListFocus(page);
  // With a list the focused item decides: confirm on item 0 gives proceed, on item 1 back, and on
  // any later item the result stays 0.
  if (focus >= 0) {
    if (!confirm) return;
    if (focus == 0) result = kShellResultProceed;
    if (focus == 1) result = kShellResultBack;
    return;
  }
  // Without a list confirm wins when both were pressed in the same frame.
  if (confirm)
    result = kShellResultProceed;
  else if (cancel)
    result = kShellResultBack;
}

void CShellFlowBase::HandleBackOnly() {
  if (TakeEither(kMenuBack, kMenuBButton)) result = kShellResultBack;
}

void CShellFlowBase::HandleAnyButton() {
  if (LatchButtonPress(kMenuBack) || LatchButtonPress(kMenuBButton) || LatchButtonPress(kMenuStart) ||
      LatchButtonPress(kMenuAction))
    result = kShellResultProceed;
}

void CShellFlowBase::HandleFriendsButton() {
  // While signed out the button is not asked at all, so its press is left alone.
  if (!COnlineManager::Get().IsSignedIn()) return;
  if (LatchButtonPress(kMenuYButton)) {
    result = kShellResultCall;
    choice = 4;
  }
}

void CShellFlowBase::BackElseFriends() {
  if (TakeEither(kMenuBack, kMenuBButton))
    result = kShellResultBack;
  else
    HandleFriendsButton();
}

void CShellFlowBase::HandleYesNoOrFriends() {
  // The friends button goes first, so that an answer found by HandleYesNo in the same frame
  // overwrites its result.
  HandleFriendsButton();
  HandleYesNo();
}

void CShellFlowBase::HandleBackOrFriends() {
  HandleFriendsButton();
  HandleBackOnly();
}

void CShellFlowBase::HandleListChoice() {
  // Each pair is asked only when the one before took nothing: accept, then back, then the friends
  // button.
  if (TakeEither(kMenuStart, kMenuAction)) {
    choice = static_cast<uint32_t>(CUIWidget::GetListSelection(page));
    result = kShellResultProceed;
  } else if (TakeEither(kMenuBack, kMenuBButton)) {
    result = kShellResultBack;
  } else {
    HandleFriendsButton();
  }
}

void CShellFlowBase::HandleLobbyTabs() {
  // On these three screens the back buttons are not asked, so the frame can only end in a tab
  // change, the friends call or nothing.
  const bool tabs_without_back = screen == 120 || screen == 121 || screen == 122;
  const bool back = !tabs_without_back && TakeEither(kMenuBack, kMenuBButton);
  // Both triggers are taken before one is chosen. When several presses fall into one frame, back
  // wins over left and left over right, and the losing trigger press is gone.
  const bool left = LatchButtonPress(kMenuLeftTrigger);
  const bool right = LatchButtonPress(kMenuRightTrigger);
  // The campaign matters only where a neighbouring tab depends on it: right from 120 leads to 5 in
  // a versus campaign and to 6 otherwise, left from 122 to 5 or 4. Other screens skip the lookup.
  const bool versus = (screen == 120 || screen == 122) && SetupCampaignIsVersus();
  uint32_t left_choice = 0;
  uint32_t right_choice = 0;
  switch (screen) {
    case 118:
    case 119:
      left_choice = 6;
      right_choice = 4;
      break;
    case 120:
      left_choice = 3;
      right_choice = versus ? 5 : 6;
      break;
    case 121:
      left_choice = 4;
      right_choice = 6;
      break;
    case 122:
      left_choice = versus ? 5 : 4;
      right_choice = 3;
      break;
    default:
      // A screen not listed keeps both choices at 0, so a trigger there proceeds with choice 0.
      break;
  }
  if (back) {
    result = kShellResultBack;
  } else if (left) {
    result = kShellResultProceed;
    choice = left_choice;
  } else if (right) {
    result = kShellResultProceed;
    choice = right_choice;
  } else {
    HandleFriendsButton();
  }
}

void CShellFlowBase::HandleControllerLost() {
  const int port = ChosenControllerPort();
  // The screen stays until the chosen port is connected again, and START is not asked before that.
  // A negative port means there is nothing to wait for, and testing it first keeps it out of the
  // shift.
  if (port >= 0 && !(ConnectedControllersMask() & (1u << port))) return;
  if (!LatchButtonPress(kMenuStart)) return;
  CMenuSounds* menu = CMenuSounds::Get();
  const uint32_t current = CUIManager::Get().CurrentScreen();
  // Loading and fade-out count as being in the level even when the front end is running or
  // requested, matching the test at the top of OpenGameMenu.
  const bool in_level =
      !FrontEndRunningOrRequested() || current == kLoadingScreen || current == kFadeOutScreen;
  // Only a menu that OpenGameMenu noted as not open before the loss is closed again; one that was
  // already open stays.
  if (in_level && menu != nullptr && menu->was_open_at_controller_loss == 0) ShowMenu(false, menu, true);
  result = kShellResultProceed;
}

void CShellFlowBase::HandleOwnScreen() {
  // A page that types with its keyboard leaves accept to the keyboard.
  if (!PageTypesWithKeyboard(page) && TakeEither(kMenuAction, kMenuStart)) {
    choice = static_cast<uint32_t>(FocusedMenuItem(page));
    result = kShellResultProceed;
  } else if (TakeEither(kMenuBack, kMenuBButton)) {
    result = kShellResultBack;
  }
}

void CShellFlowBase::Update(CUIWidget* current_page) {
  TraceCall("CShellFlow::Update");
  extra = 0;
  result = 0;
  choice = 0;
  page = current_page;
  // The text-entry lock lasts no longer than until the next run, so whoever needs it must set it
  // again each frame. It is lifted before the handler, which may ask the latches.
  if (CButtonLatches* latches = CButtonLatches::Get()) latches->SetLocked(false);
  CUIManager& ui = CUIManager::Get();
  // The index is kept for the whole run. When CheckControllerLoss makes the UI manager leave the
  // lobby early, the handler called below is still the lobby's.
  screen = ui.CurrentScreen();
  if (screen != logged_screen_) {
    logged_screen_ = screen;
    LOG_INFO(logcat::kUI, "screen %u shows legend kind %d", screen, LegendKindOf(screen));
  }
  // The checks short-circuit: the first one that claims the frame keeps the later checks and the
  // handler from running. The range test guards the table access below.
  if (!CheckControllerLoss() && !CheckInterrupt1() && !CheckInterrupt2() && screen < kShellScreenCount) {
    const Entry& entry = handlers[screen];
    if (entry.object != nullptr && entry.handler != nullptr) (entry.object->*entry.handler)();
  }
  if (result != 0) LOG_DEBUG(logcat::kUI, "flow result %u, choice %u on screen %u", result, choice, screen);
  // The answer is handed over in every run, also when it is 0 or was set by a pre-check.
  ui.Update(result, choice, extra);
}

CShellFlow::CShellFlow() {
  for (uint32_t i = 0; i < kShellScreenCount; ++i) {
    const ShellScreen& entry = kShellScreens[i];
    // The null handler makes Assign pick the one that belongs to the entry's kind.
    Assign(i, entry.handler, nullptr, entry.legend_kind);
  }
}

namespace {
// The flow once made: a load and a test for the callers each frame instead
// of the guarded static's check in a full frame.
std::atomic<CShellFlow*> g_shell_flow{nullptr};
}  // namespace

CShellFlow& CShellFlow::Get() {
  // The acquire pairs with the release store below: a thread that sees the pointer also sees the
  // finished object.
  CShellFlow* flow = g_shell_flow.load(std::memory_order_acquire);
  if (flow == nullptr) [[unlikely]] {
    // Callers that arrive here together all get the same object, because a local static is
    // constructed only once. Each then stores the same pointer.
    flow = []() __attribute__((noinline)) {
      static CShellFlow made;
      return &made;
    }();
    g_shell_flow.store(flow, std::memory_order_release);
  }
  return *flow;
}

bool CShellFlow::CheckControllerLoss() {
  // The flow's own bookkeeping: every frame counts.
  ++updates;
  if (IsControllerLossExempt(screen)) return false;
  const int port = ChosenControllerPort();
  // No chosen port means nothing can be lost. Otherwise the port's bit decides: port 2 with mask 3
  // (ports 0 and 1) gives 4 & 3 = 0, so it counts as pulled.
  if (port < 0 || (ConnectedControllersMask() & (1u << port))) return false;
  if (screen == kLobbyScreen) {
    // This is an additional hand-over. Returning false lets the lobby's handler run and Update
    // send its own answer in the same frame.
    CUIManager::Get().Update(kShellResultBack, 0, 0);
    return false;
  }
  // In the front end this call returns without opening anything, apart from loading and fade-out;
  // the call result below is set in either case.
  OpenGameMenu(kMenuKindControllerLost, screen);
  result = kShellResultCall;
  choice = 1;
  LOG_INFO(logcat::kUI, "controller %d pulled on screen %u", port, screen);
  return true;
}

void CShellFlow::OnPackageFailed(int) {
  CShellData& data = CShellData::Get();
  data.SetFlag(kShellFlagLoadFailed, true);
  Update(nullptr);
  // A lowered flag means the handler that ran inside Update has dealt with the failure.
  if (!data.Flag(kShellFlagLoadFailed)) return;
  // The level was not started from the loading screen, whose handler acts
  // on the flag: the way back is the same, "shell.pak" and the front end.
  data.SetFlag(kShellFlagLoadFailed, false);
  LOG_ERROR(logcat::kUI, "level package failed to load on screen %u: back to the front end", screen);
  // Without a setup record no package is requested, but the state is still changed below.
  if (CGameSetup* setup = CGameSetup::Get()) setup->RequestPackage("shell.pak");
  CAppStateManager::Get().SelectState(CrcStringConst("Shell"));
}

void CShellFlow::OpenGameMenu(uint32_t kind, uint32_t screen_index) {
  const uint32_t current = CUIManager::Get().CurrentScreen();
  if (FrontEndRunningOrRequested() && current != kLoadingScreen && current != kFadeOutScreen) return;
  HUDStateMachineSetInactive();
  CMenuSounds* menu = CMenuSounds::Get();
  // On these screens the menu is closed and the screen is sent on with proceed before the new menu
  // opens.
  switch (screen_index) {
    case 77:
    case 85:
    case 86:
    case 78:
    case 79:
      if (menu != nullptr) ShowMenu(false, menu, true);
      CUIManager::Get().Update(kShellResultProceed, 0, extra);
      break;
    default:
      break;
  }
  ShellMovieState& movie = ShellMovie();
  if (!movie.done) {
    // Noted before the release so playback can continue there: a movie playing at frame 120 keeps
    // 120, one that is not playing keeps 0. A movie already done is left alone.
    movie.resume_frame = movie.playing ? movie.frame : 0;
    ReleaseShellMovie();
    movie.done = true;
  }
  if (menu == nullptr) return;
  bool was_open = menu->open != 0;
  // On the network error screen a menu that did not pause the game itself counts as closed, so
  // HandleControllerLost will close it afterwards.
  if (screen_index == kNetworkErrorScreen && menu->paused_by_menu == 0) was_open = false;
  menu->was_open_at_controller_loss = was_open ? 1 : 0;
  menu->kind = kind;
  ShowMenu(true, menu, true);
  // Written before ShowMenu so the call can use it, and again here so the kind holds whatever the
  // call did to it.
  menu->kind = kind;
}
