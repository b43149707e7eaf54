/*
 * Runs the interface as a table of numbered screens in which each slot pairs an enter callback
 * with an event callback, both reporting through the one field result. SetScreen resets the
 * per-screen state and EnterScreen runs the enter callback; after that, Update feeds input to the
 * current slot's event callback and then gives RunScreenFlow the result to act on. A result of 0
 * left on entry keeps the page from showing, and Update uses the entered flag to pass over such a
 * screen within the same call. Network session work is tied to the same update but runs at most
 * once per game step, before the screen sees its input. Pending online errors are handled last,
 * when the flow has settled on a screen.
 */
#include "ui/ui_manager.h"

#include <cstring>

#include "app/app_state.h"
#include "app/game_setup.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/debug/stand_in.h"
#include "core/text/crc_string.h"
#include "core/time/clock.h"
#include "foundation/profile/profile_host.h"
#include "foundation/profile/profile_manager.h"
#include "hud/hud_services.h"
#include "net/game_messages.h"
#include "net/net_session.h"
#include "online/online_error.h"
#include "net/turn_stamps.h"
#include "shell/leaderboard_view.h"
#include "shell/menu_flow.h"
#include "shell/shell_state.h"
#include "ui/button_latches.h"

namespace {

// Screens on which the network-error branch does not interrupt the player.
constexpr uint32_t kErrorExemptScreens[] = {174, 58, 84, 83, 59, 60, 89, 6, 7, 39, 41, 33, 184};
// In-game screens whose menu is closed before the network error shows.
constexpr uint32_t kInGameMenuScreens[] = {77, 78, 85, 86, 79};

// N is deduced from the array itself, so a screen can be added to either list without keeping a
// count.
template <size_t N>
bool Contains(const uint32_t (&list)[N], uint32_t value) {
  for (uint32_t entry : list)
    if (entry == value) return true;
  return false;
}

// The screens whose event callback still runs while the host is lost.
bool RunsWhileHostLost(uint32_t screen) { return screen == 58 || screen == 84 || screen == 184; }

}  // namespace

// Works in two passes: the loop gives each slot a default pair from the screen table, then the
// SetCallbacks calls replace the pairs of particular slots. The order matters, because the loop
// would overwrite anything set before it.
CUIManager::CUIManager() {
  for (uint32_t slot = 0; slot < kUIScreenSlots; ++slot) {
    enter_callbacks[slot] = &CUIManager::EnterNothing;
    event_callbacks[slot] = &CUIManager::EventIgnore;
    const char* page = ScreenPageName(slot);
    // A slot without a page name gets hash 0, which EnterScreen passes on like any other hash.
    page_hashes[slot] = page != nullptr ? CrcString(0, page) : 0;
    // A free slot keeps EnterNothing and EventIgnore, so the member pointers are valid for every
    // slot and can be called without a null test.
    if (IsFreeScreenSlot(slot)) continue;
    // Every screen of the table without behaviour of its own shows its page.
    enter_callbacks[slot] = &CUIManager::EnterDone;
    switch (StandardScreenKind(slot)) {
      case ScreenKind::kChoice:
        event_callbacks[slot] = &CUIManager::EventChoice;
        break;
      case ScreenKind::kAcknowledge:
        event_callbacks[slot] = &CUIManager::EventAcknowledge;
        break;
      case ScreenKind::kConfirmOrBack:
        event_callbacks[slot] = &CUIManager::EventConfirmOrBack;
        break;
      case ScreenKind::kAlwaysDone:
        event_callbacks[slot] = &CUIManager::EventAlwaysDone;
        break;
      case ScreenKind::kChoiceWithoutBack:
        event_callbacks[slot] = &CUIManager::EventChoiceWithoutBack;
        break;
      case ScreenKind::kBackCountsAsDone:
        event_callbacks[slot] = &CUIManager::EventBackCountsAsDone;
        break;
      // Such a screen keeps EventIgnore: input gives it no result, but a time-out armed by
      // SetScreen still can.
      case ScreenKind::kNone:
        break;
    }
  }
  SetCallbacks(19, &CUIManager::EnterMainMenu, &CUIManager::EventChoice);
  SetCallbacks(45, &CUIManager::EnterDone, &CUIManager::EventCampaignSave);
  SetCallbacks(46, &CUIManager::EnterCampaignStart, &CUIManager::EventAlwaysDone);
  SetCallbacks(57, &CUIManager::EnterMultiplayerMenu, &CUIManager::EventChoice);
  SetCallbacks(99, &CUIManager::EnterMultiplayerMenu, &CUIManager::EventChoice);
  SetCallbacks(61, &CUIManager::EnterLevelInProgress, &CUIManager::EventChoiceWithoutBack);
  SetCallbacks(84, &CUIManager::EnterReturnToFrontEnd, &CUIManager::EventChoice);
  SetCallbacks(87, &CUIManager::EnterDone, &CUIManager::EventWait);
  SetCallbacks(97, &CUIManager::EnterEndOnlineSession, &CUIManager::EventAlwaysDone);
  SetCallbacks(105, &CUIManager::EnterDone, &CUIManager::EventMultiplayerFlag);
  SetCallbacks(128, &CUIManager::EnterLeaderboards, &CUIManager::EventLeaderboards);
  SetCallbacks(129, &CUIManager::EnterStatisticsUpload, &CUIManager::EventStatisticsUpload);
  SetCallbacks(130, &CUIManager::EnterScoreOverview, &CUIManager::EventChoice);
  SetCallbacks(182, &CUIManager::EnterLeaveMatchNotice, &CUIManager::EventAcknowledge);
  SetCallbacks(183, &CUIManager::EnterLeaveMatchNotice, &CUIManager::EventAcknowledge);
  SetCallbacks(184, &CUIManager::EnterDone, &CUIManager::EventLevelCheck);
  // The multiplayer screens (multiplayer_screens.cpp).
  SetCallbacks(108, &CUIManager::EnterMatchSearch, &CUIManager::EventQuickMatchSearch);
  SetCallbacks(110, &CUIManager::EnterMatchSearch, &CUIManager::EventCustomMatchSearch);
  SetCallbacks(112, &CUIManager::EnterCreatingMatch, &CUIManager::EventCreatingMatch);
  SetCallbacks(126, &CUIManager::EnterLobby, &CUIManager::EventLobby);
  SetCallbacks(95, &CUIManager::EnterOnlineSignIn, &CUIManager::EventOnlineSignIn);
  SetCallbacks(103, &CUIManager::EnterMatchSettings, &CUIManager::EventMatchSettings);
  SetCallbacks(104, &CUIManager::EnterLanGames, &CUIManager::EventMatchList);
  SetCallbacks(109, &CUIManager::EnterMatchList, &CUIManager::EventMatchList);
  SetCallbacks(107, &CUIManager::EnterMatchJoining, &CUIManager::EventMatchJoining);
  SetCallbacks(124, &CUIManager::EnterDone, &CUIManager::EventKickPlayer);
  SetCallbacks(127, &CUIManager::EnterLobbyEnd, &CUIManager::EventAlwaysDone);
  SetCallbacks(133, &CUIManager::EnterDone, &CUIManager::EventLeaveMatchConfirm);
  SetCallbacks(137, &CUIManager::EnterDone, &CUIManager::EventLeaveMatchConfirm);
  SetCallbacks(134, &CUIManager::EnterDone, &CUIManager::EventEndMatchConfirm);
}

// Replaces both callbacks of a slot and leaves its page hash alone. A slot out of range is ignored
// without a log line.
void CUIManager::SetCallbacks(uint32_t slot, EnterCallback enter, EventCallback event) {
  if (slot >= kUIScreenSlots) return;
  enter_callbacks[slot] = enter;
  event_callbacks[slot] = event;
}

// ---- The screen step --------------------------------------------------

void CUIManager::SetScreen(uint32_t slot, uint32_t timeout_ms) {
  // EnterScreen and Update index the tables with current_screen unchecked, so this test is what
  // keeps the index in range.
  if (slot >= kUIScreenSlots) {
    LOG_ERROR(logcat::kUI, "screen %u refused: there are %u screens", slot, kUIScreenSlots);
    return;
  }
  // All per-screen state is reset before EnterScreen, so an enter callback may change it and its
  // changes last. The time-out is already running by then and includes the time the enter callback
  // takes.
  current_screen = slot;
  screen_context = nullptr;
  // Update lowers this after the event callback. Unless the enter callback sets another value, the
  // first event callback sees 1 and later ones see 0.
  entry_countdown = 1;
  progress = 0.0f;
  if (timeout_ms > 0) {
    timeout_armed = 1;
    timeout_timer.Start(timeout_ms);
  } else {
    timeout_armed = 0;
  }
  EnterScreen();
}

void CUIManager::EnterScreen() {
  TraceCall("CUIManager::EnterScreen");
  // Success is assumed beforehand, so an enter callback that does nothing still counts as done;
  // one that fails has to set kUIResultBack.
  result = kUIResultDone;
  const EnterCallback enter = enter_callbacks[current_screen];
  (this->*enter)();
  // After a failed entry no page is requested here, so a screen that is only passed through does
  // not show its own.
  if (result != kUIResultBack) ShowFrontEndPage(page_hashes[current_screen]);
  // Set after a failed entry too: Update recognises that case by entered together with result 0.
  entered = 1;
}

void CUIManager::Update(uint32_t event, uint32_t value, uintptr_t extra) {
  TraceCall("CUIManager::Update");
  ++updates;
  // Opening an overlay bypasses the session work, the event callback and the time-out. If the
  // overlay's screen fails on entry, a second flow step without push moves on from it at once.
  if (event == kUIEventOverlay) {
    RunScreenFlow(true, value);
    if (entered != 0 && result == kUIResultBack) RunScreenFlow(false, 0);
    return;
  }
  // The very first update keeps the constructor's result, so that the flow
  // starts at once.
  if (first_update_done != 0) result = kUIResultNothing;
  first_update_done = 1;
  RunSessionFrameWork(event);
  // While the host is lost, the other screens get no input, and their time-out and entry countdown
  // are not looked at. Their result normally stays kUIResultNothing, yet the flow below still runs
  // and can act on host_lost.
  if (host_lost == 0 || RunsWhileHostLost(current_screen)) {
    const EventCallback callback = event_callbacks[current_screen];
    (this->*callback)(event, value, extra);
    // Cleared before the flow runs, so after a callback has run, a set flag further down means
    // that the flow entered a screen in this very step.
    entered = 0;
    // The time-out only replaces kUIResultNothing: a choice made in the frame in which the timer
    // expires wins.
    if (timeout_armed != 0 && result == kUIResultNothing && timeout_timer.IsExpired()) result = kUIResultTimeOut;
    if (entry_countdown > 0) --entry_countdown;
  }
  // Both values are kept because the flow can change its state and enter the same slot again,
  // which the screen number alone would not show.
  const uint32_t before = current_screen;
  const uint32_t state_before = flow_state;
  RunScreenFlow(false, 0);
  // A screen entered in this step that left result 0 moves on in the same frame.
  if ((current_screen != before || flow_state != state_before) && entered != 0 && result == kUIResultBack)
    RunScreenFlow(false, 0);
  HandleErrorAfterStep();
}

void CUIManager::RunSessionFrameWork(uint32_t event) {
  // The session's work runs once a game frame, however often the update
  // runs in it.
  const uint32_t frame = CAppStateManager::Get().Steps();
  // session_frame starts at 0xFFFFFFFF, so the first update does not match an ordinary step count
  // and does the work.
  if (frame == session_frame) return;
  session_frame = frame;
  CNetSession& session = CNetSession::Get();
  COnlineManager& online = COnlineManager::Get();
  // A LAN game needs no sign-in, so lan_mode alone is enough to keep voice and the link check
  // running.
  if (lan_mode != 0 || online.IsSignedIn()) {
    session.voice_chat.Update();
    session.CheckLink();
    if (IsOnlineErrorPending() && current_screen != 2) HandleOnlineError();
  }
  // A running logon is pumped as a held sign-in is.
  if (!online.IsSignedOut()) online.Update();
  UpdateSession(event);
  session.StepGameMessages();
}

// Copies what the session reports into the manager's flags, then advances the session in the one
// way that fits its game type. The talking flags are refreshed only in a multiplayer session.
void CUIManager::UpdateSession(uint32_t event) {
  CNetSession& session = CNetSession::Get();
  anyone_talking = 0;
  // The manager's own flag acts as a latch: the kick is logged once, and the flag stays set even
  // if the session's is cleared.
  if (session.kicked != 0 && kicked_by_host == 0) {
    kicked_by_host = 1;
    LOG_INFO(logcat::kUI, "the host kicked this console");
  }
  if (session.host_has_left != 0) {
    CheckHostSlot();
    option_bits |= kOptionHostLost;
  }
  const uint32_t type = session.GameType();
  if (in_multiplayer != 0 && (type == CNetSession::kModeInSession || type == CNetSession::kModeHosting)) {
    for (int slot = 0; slot < kTalkingSlots; ++slot) {
      const uint8_t now = session.IsPlayerTalking(slot) ? 1 : 0;
      // Only changes are logged; otherwise each frame would write a line for each slot.
      if (now != talking[slot])
        LOG_INFO(logcat::kUI, "talking flag of used slot %d %s", slot, now != 0 ? "set" : "cleared");
      talking[slot] = now;
      anyone_talking |= talking[slot];
    }
  }
  // With the host lost the session is no longer pumped here, but the kick and host-left checks
  // above go on.
  if (host_lost != 0) return;
  // The branches exclude each other and their order counts: hosting comes first, whatever
  // in_multiplayer says. A host sends its lobby state on every refresh event, the others only when
  // lobby_change is set as well.
  if (type == CNetSession::kModeHosting) {
    session.Pump();
    if (event == kUIEventRefresh) session.SendLocalLobbyState();
  } else if (in_multiplayer != 0) {
    session.UpdateLobby();
    if (event == kUIEventRefresh && session.lobby_change != 0) session.SendLocalLobbyState();
  } else if (type == CNetSession::kModeJoinRequested) {
    // A join asked outside the multiplayer screens (a friend's session
    // joined from the debug console) waits here for the host's answer.
    session.Pump();
  } else if (type == CNetSession::kModeInSession || type == CNetSession::kModeHosting ||
             type == CNetSession::kModeJoining || !IsFrontEndActive()) {
    // Reached only with in_multiplayer clear: for a session still joined or being joined, or for a
    // game running without the front end.
    session.IdleStep();
  }
}

void CUIManager::HandleHostLost() {
  host_lost = lan_mode != 0 ? 1 : 2;
  // Read once before either call, so both tests judge the same state even if the first call
  // changes it.
  const int command_state = HUDStateMachineUnitCommandState();
  if (command_state == 1) HUDStateMachineSetTeamInactive();
  if (command_state == 2) HUDStateMachineSetVehicleInactive();
}

void CUIManager::HandleErrorAfterStep() {
  // Screen 2 is left out here as in RunSessionFrameWork, so an error stays pending while it is
  // current.
  if (!IsOnlineErrorPending() || current_screen == 2) return;
  HandleOnlineError();
  // Asked again because HandleOnlineError may have settled the error, in which case the player is
  // not interrupted.
  if (!IsOnlineErrorPending() || Contains(kErrorExemptScreens, current_screen)) return;
  // The in-game menu is closed and the flow takes one step with result 4 before the overlay opens,
  // so the overlay is not pushed on top of the open menu's screen.
  if (Contains(kInGameMenuScreens, current_screen)) {
    HUDStateMachineSetInactive();
    ShowMenu(false, CMenuFlow::Get(), false);
    result = kUIResultDone;
    RunScreenFlow(false, 0);
  }
  // This call takes Update's overlay branch, which returns before the error handling, so the two
  // methods do not call each other endlessly.
  Update(kUIEventOverlay, kOverlayNetworkError, 0);
}

void CUIManager::SystemEvent(uint32_t code, uint32_t, uint32_t) {
  // Every code is recorded, but only 2 and 3 are passed on. They equal kUIEventSelect and
  // kUIEventBack, so a passed verification acts as choosing item 0 (EventChoice gives 0 + 4 = 4)
  // and a failed one as going back (0). Renumbering either enum would break this.
  last_system_event = code;
  // A content verification's result goes to the current screen as its
  // result: 2 it passed, 3 it failed.
  if (code == kSystemEventContentVerified || code == kSystemEventContentFailed) Update(code, 0, 0);
}

// ---- Accessors and settings ---------------------------------------------

bool CUIManager::IsFrontEndActive() const { return CShellState::Get().IsActive(); }

// A null text clears the name. A text of 40 characters keeps its first 31, because n + 1 < 32
// stops the copy at n = 31.
void CUIManager::SetNameText(const char16_t* text) {
  uint32_t n = 0;
  if (text != nullptr)
    for (; n + 1 < kNameTextChars && text[n] != u'\0'; ++n) name_text[n] = text[n];
  // Fills the whole rest of the array, which both terminates the text and removes the tail of a
  // longer earlier name.
  for (uint32_t i = n; i < kNameTextChars; ++i) name_text[i] = u'\0';
}

void CUIManager::GetPointerPosition(uint32_t* x, uint32_t* y) const {
  *x = 0;
  *y = 0;
  // Without latches the position stays 0, 0. Both pointers are written unconditionally and must
  // not be null.
  if (const CButtonLatches* latches = CButtonLatches::Get()) latches->GetPosition(x, y);
}

// Change the level through this method: writing selected_level alone would leave the session with
// the old one.
void CUIManager::SetSelectedCampaign(uint32_t level_id) {
  selected_level = level_id;
  CNetSession::Get().selected_level = level_id;
}

void CUIManager::SetAppearOffline(bool on) {
  option_bits = static_cast<uint8_t>(on ? option_bits | kOptionAppearOffline : option_bits & ~kOptionAppearOffline);
  // The presence flag has the opposite sense of the option: appearing offline publishes
  // kPresenceOnline as false.
  COnlineManager::Get().SetPresenceFlag(kPresenceOnline, !on);
}

void CUIManager::SetVoiceThroughSpeakers(bool on) {
  option_bits = static_cast<uint8_t>(on ? option_bits | kOptionVoiceThroughSpeakers
                                        : option_bits & ~kOptionVoiceThroughSpeakers);
  // VoiceFlag reads the option bit, so the bit has to be updated before the routing is applied.
  CVoiceChat::Get().ApplyOutputRouting(VoiceFlag());
}

// Goes through the byte image so that a live table and a stored snapshot are decoded by the same
// code. ReadLobbySnapshot takes 880 bytes, so the table's image must be at least that long.
void CUIManager::TakeLobbySnapshot(const CNetSlotTable& table) {
  uint8_t image[CNetSlotTable::kBytes];
  table.WriteImage(image);
  ReadLobbySnapshot(image);
}

// Writes each word lowest byte first whatever the processor's byte order: 0x11223344 becomes 44 33
// 22 11. The buffer must hold kLobbySnapshotBytes.
void CUIManager::WriteLobbySnapshot(uint8_t* out) const {
  for (int word = 0; word < kLobbySnapshotWords; ++word)
    for (int byte = 0; byte < 4; ++byte) out[word * 4 + byte] = static_cast<uint8_t>(lobby_snapshot[word] >> (8 * byte));
}

void CUIManager::ReadLobbySnapshot(const uint8_t* in) {
  for (int word = 0; word < kLobbySnapshotWords; ++word) {
    uint32_t value = 0;
    // The byte is widened to uint32_t before the shift; as a plain int, a byte of 0x80 or more
    // shifted by 24 would reach the sign bit.
    for (int byte = 0; byte < 4; ++byte) value |= uint32_t{in[word * 4 + byte]} << (8 * byte);
    lobby_snapshot[word] = value;
  }
}

void CUIManager::ClearPlayerSlots() {
  TraceCall("CUIManager::ClearPlayerSlots");
  std::memset(lobby_snapshot, 0, sizeof lobby_snapshot);
}

// ---- Standard callbacks -------------------------------------------------

void CUIManager::EventChoice(uint32_t event, uint32_t value, uintptr_t) {
  // Choosing item 2 gives 2 + 4 = 6. Events other than select and back leave the result Update
  // prepared, normally kUIResultNothing. The value is not checked against the number of items.
  if (event == kUIEventSelect) result = static_cast<int32_t>(value) + kUIResultDone;
  if (event == kUIEventBack) result = kUIResultBack;
}

// Back is ignored, so the player can leave only by confirming, unless a time-out is armed.
void CUIManager::EventAcknowledge(uint32_t event, uint32_t, uintptr_t) {
  if (event == kUIEventSelect) result = kUIResultDone;
}

void CUIManager::EventConfirmOrBack(uint32_t event, uint32_t, uintptr_t) {
  // The value is dropped, so whichever item is chosen the result is 4.
  if (event == kUIEventSelect) result = kUIResultDone;
  if (event == kUIEventBack) result = kUIResultBack;
}

// Finishes on the first event callback after entry, even on a plain frame without input.
void CUIManager::EventAlwaysDone(uint32_t, uint32_t, uintptr_t) { result = kUIResultDone; }

void CUIManager::EventChoiceWithoutBack(uint32_t event, uint32_t value, uintptr_t) {
  if (event == kUIEventSelect) result = static_cast<int32_t>(value) + kUIResultDone;
}

void CUIManager::EventBackCountsAsDone(uint32_t event, uint32_t value, uintptr_t) {
  if (event == kUIEventSelect) result = static_cast<int32_t>(value) + kUIResultDone;
  // Back and item 0 both give 4, so the flow cannot tell them apart.
  if (event == kUIEventBack) result = kUIResultDone;
}

// ---- Screens with behaviour of their own --------------------------------

void CUIManager::EnterMainMenu() {
  lan_mode = 0;
  in_multiplayer = 0;
  result = kUIResultDone;
}

// Serves slots 57 and 99. Clearing lan_mode here means that a LAN choice has to be made again
// after returning to either menu.
void CUIManager::EnterMultiplayerMenu() {
  lan_mode = 0;
  in_multiplayer = 1;
  result = kUIResultDone;
}

void CUIManager::EnterLevelInProgress() {
  in_multiplayer = 0;
  result = kUIResultDone;
}

void CUIManager::EnterReturnToFrontEnd() {
  result = kUIResultDone;
  if (IsFrontEndActive()) {
    // With the front end already running there is nothing to load: result 0 suppresses the page
    // and lets the flow move on in the same update.
    result = kUIResultBack;
    return;
  }
  if (CGameSetup* setup = CGameSetup::Get()) setup->RequestPackage("shell.pak");
}

// Decides between resuming and starting afresh. With a save the screen stays done and shows its
// page; without one, or without a profile manager, the campaign is selected anew.
void CUIManager::EnterCampaignStart() {
  result = kUIResultDone;
  CGameSetup* setup = CGameSetup::Get();
  if (setup == nullptr) return;
  const uint32_t campaign = setup->CampaignId();
  bool from_network = false;
  CProfileManager* profiles = CProfileManager::Get();
  if (profiles != nullptr && profiles->FindCampaignSave(campaign, &from_network)) return;
  // EventCampaignSave reads this flag and then skips the search for a save.
  fresh_campaign_start = 1;
  setup->SelectCampaign(campaign);
  // Not a failure here: 0 tells the flow that no save was found, and keeps the page hidden.
  result = kUIResultBack;
}

// Without a save to resume (or while a campaign starts afresh) the screen
// is done; a save whose recording buffer cannot be prepared fails it.
void CUIManager::EventCampaignSave(uint32_t, uint32_t, uintptr_t) {
  result = kUIResultDone;
  // A fresh start must not prepare the recording buffer for an old save.
  if (fresh_campaign_start != 0) return;
  CGameSetup* setup = CGameSetup::Get();
  CProfileManager* profiles = CProfileManager::Get();
  if (setup == nullptr || profiles == nullptr) return;
  bool from_network = false;
  // The buffer is prepared only if a save was found, as the second operand is skipped otherwise.
  if (profiles->FindCampaignSave(setup->CampaignId(), &from_network) && !setup->PrepareRecordBuffer(false))
    result = kUIResultBack;
}

// Each select starts the one-second wait again and cannot itself finish the screen. wait_timer is
// shared with the leaderboard and statistics screens, so it holds whatever the last of them
// started.
void CUIManager::EventWait(uint32_t event, uint32_t, uintptr_t) {
  if (event == kUIEventSelect) {
    wait_timer.Start(kWaitMs);
    return;
  }
  if (wait_timer.IsExpired()) result = kUIResultDone;
}

// Turns the flag into a result for the flow to branch on; the input plays no part.
void CUIManager::EventMultiplayerFlag(uint32_t, uint32_t, uintptr_t) {
  result = in_multiplayer != 0 ? kUIResultDone : kUIResultBack;
}

void CUIManager::EnterEndOnlineSession() {
  COnlineManager::Get().LeaveSession(COnlineManager::Get().IsHosting());
  result = kUIResultDone;
}

void CUIManager::EnterLeaderboards() {
  COnlineManager& online = COnlineManager::Get();
  if (!online.IsSignedIn()) {
    result = kUIResultBack;
    return;
  }
  // The board the leaderboard screens show, with the page settings they
  // asked for (the campaign's page from rank 1 when they chose none).
  const int32_t board = CLeaderBoardView::Get().leaderboardId;
  // Board ids count from 1 while SelectLeaderboard takes an index from 0, so board 3 selects index
  // 2. An id of 0 or less falls back to the campaign's board.
  online.SelectLeaderboard(board > 0 ? static_cast<uint32_t>(board) - 1
                                     : COnlineManager::LeaderboardOfCampaign(ProfileHost().SetupCampaignId()) - 1);
  result = kUIResultDone;
  // Sets a minimum of one second, so the page does not merely flash when the data arrives at once.
  wait_timer.Start(kWaitMs);
}

void CUIManager::EventLeaderboards(uint32_t, uint32_t, uintptr_t) {
  // True keeps the screen waiting. It ends once this call returns false and the second has passed,
  // whichever comes later.
  if (COnlineManager::Get().UpdateLeaderboard()) return;
  if (wait_timer.IsExpired()) result = kUIResultDone;
}

void CUIManager::EnterStatisticsUpload() {
  COnlineManager& online = COnlineManager::Get();
  const uint32_t type = CNetSession::Get().GameType();
  const bool counted = type == CNetSession::kModeHosting || type == CNetSession::kModeJoining ||
                       type == CNetSession::kModeInSession;
  // Statistics count only for a signed-in player in an online match. In any other case the screen
  // is skipped, with neither an upload nor a wait started.
  if (!online.IsSignedIn() || in_multiplayer == 0 || lan_mode != 0 || !counted) {
    result = kUIResultBack;
    return;
  }
  online.BeginStatsUpload();
  result = kUIResultDone;
  wait_timer.Start(kWaitMs);
}

void CUIManager::EventStatisticsUpload(uint32_t, uint32_t, uintptr_t) {
  // The same double condition as for the leaderboards: the upload has to stop reporting work and
  // the minimum time has to run out.
  if (COnlineManager::Get().UpdateStatsUpload()) return;
  if (wait_timer.IsExpired()) result = kUIResultDone;
}

void CUIManager::EnterScoreOverview() {
  CNetSession::Get().end_of_match = 1;
  result = kUIResultDone;
}

void CUIManager::EnterLeaveMatchNotice() {
  // The match is left on entry, before the player confirms anything; the select that follows only
  // closes the notice.
  CNetSession::Get().LeaveMatch();
  result = kUIResultDone;
}

void CUIManager::EventLevelCheck(uint32_t event, uint32_t value, uintptr_t extra) {
  EventChoice(event, value, extra);
  // Only result 4 goes on to join, whether from item 0 or from a passed verification sent by
  // SystemEvent. Item 1 gives 5 and back gives 0, and both stop here.
  if ((option_bits & kOptionJoinWaitsForLevelCheck) == 0 || result != kUIResultDone) return;
  SetNameText(chosen_match.name);
  if (lan_mode == 0) COnlineManager::Get().JoinChosenMatch();
  // Cleared once the join has been asked for, so a later visit to this screen does not join the
  // same match again.
  option_bits = static_cast<uint8_t>(option_bits & ~kOptionJoinWaitsForLevelCheck);
}

void CUIManager::EventLeaveMatchConfirm(uint32_t event, uint32_t, uintptr_t) {
  if (event == kUIEventSelect) {
    // LeaveMatch runs only for a multiplayer game, but the LAN mode and the lobby state are reset
    // either way.
    if (in_multiplayer != 0) CNetSession::Get().LeaveMatch();
    lan_mode = 0;
    lobby_state = 0;
    result = kUIResultDone;
  }
  if (event == kUIEventBack) result = kUIResultBack;
}

void CUIManager::EventEndMatchConfirm(uint32_t event, uint32_t value, uintptr_t extra) {
  if (event == kUIEventSelect && CNetSession::Get().host_flag != 0) {
    // The host ends the match for everyone (game message kind 31, value 6).
    const uint8_t record[5] = {31, 6, 0, 0, 0};
    QueueGameMessage5(record);
    // A result apart from the usual 4 lets the flow distinguish ending the match for everyone from
    // leaving it alone. LeaveMatch is not called on this path.
    result = 5;
    return;
  }
  // A player who is not the host, or any event other than select, gets the ordinary leave
  // handling.
  EventLeaveMatchConfirm(event, value, extra);
}

// ---- Free functions -------------------------------------------------------

bool IsMultiplayerGame() { return CNetSession::IsNetworkedType(CNetSession::Get().GameType()); }

bool IsTurnBoundaryAt(uint32_t game_ms) { return IsTurnBoundaryTime(game_ms); }

// Reads the game clock at the moment of the call; code that needs one answer for a whole step
// should read the time once and use IsTurnBoundaryAt.
bool IsTurnBoundary() { return IsTurnBoundaryAt(CClock::GetGameClock().GetTotal()); }
