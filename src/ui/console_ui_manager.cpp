#include "ui/console_ui_manager.h"

#include <atomic>

#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/debug/stand_in.h"
#include "input/active_controller_port.h"
#include "net/net_session.h"
#include "online/online_error.h"
#include "online/online_manager.h"
#include "platform/launch/launch_data.h"
#include "shell/shell_state.h"

namespace {

template <typename Derived>
CUIManager::EnterCallback AsEnter(void (Derived::*callback)()) {
  return static_cast<CUIManager::EnterCallback>(callback);
}
template <typename Derived>
CUIManager::EventCallback AsEvent(void (Derived::*callback)(uint32_t, uint32_t, uintptr_t)) {
  return static_cast<CUIManager::EventCallback>(callback);
}

}  // namespace

namespace {
[[gnu::noinline]] CConsoleUIManager* MakeManager() {
  static CConsoleUIManager manager;
  return &manager;
}
// The manager once made: a load and a test for the callers each frame
// instead of the guarded static's check in a full frame.
std::atomic<CConsoleUIManager*> g_manager{nullptr};
}  // namespace

CUIManager& CUIManager::Get() {
  CConsoleUIManager* manager = g_manager.load(std::memory_order_acquire);
  if (manager == nullptr) [[unlikely]] {
    manager = MakeManager();
    g_manager.store(manager, std::memory_order_release);
  }
  return *manager;
}

CConsoleUIManager::CConsoleUIManager() {
  using M = CConsoleUIManager;
  SetCallbacks(2, AsEnter(&M::EnterNetworkError), AsEvent(&M::EventNetworkError));
  SetCallbacks(90, AsEnter(&M::EnterDone), AsEvent(&M::EventCreateAccount));
  SetCallbacks(91, AsEnter(&M::EnterDone), AsEvent(&M::EventDownloadableContent));
  // The account chooser, the passcode and the lobby's first page need the
  // online service or a session.
  for (uint32_t slot : {92u, 93u, 118u, 145u, 153u, 155u, 157u, 158u, 162u, 164u})
    SetCallbacks(slot, AsEnter(&M::EnterNeedsService), AsEvent(&M::EventNeedsService));
  for (uint32_t slot : {140u, 142u, 143u, 144u, 148u, 149u, 150u, 151u, 160u, 161u, 163u, 165u, 166u})
    SetCallbacks(slot, AsEnter(&M::EnterFriends), AsEvent(&M::EventFriends));
  SetCallbacks(141, AsEnter(&M::EnterFriendsClosed), AsEvent(&M::EventFriendsClosed));
  SetCallbacks(167, AsEnter(&M::EnterJoinFriend), AsEvent(&M::EventAlwaysDone));
  SetCallbacks(172, AsEnter(&M::EnterSilentLogin), AsEvent(&M::EventSilentLogin));
  SetCallbacks(173, AsEnter(&M::EnterStartUpLogin), AsEvent(&M::EventStartUpLogin));
  SetCallbacks(178, AsEnter(&M::EnterDone), AsEvent(&M::EventInvitation));
}

// ---- Platform queries -------------------------------------------------------

// No voice talkers are registered while the online service is not signed in.
bool CConsoleUIManager::IsTalkerRegistered(const OnlineUser&) { return false; }

bool CConsoleUIManager::SetTalkerFlags(const OnlineUser&, uint32_t) { return true; }

bool CConsoleUIManager::IsPresenceFlagSet() { return (COnlineManager::Get().PresenceFlags() & kPresenceJoinable) != 0; }

// The friend list is the online manager's: friend `friend_index` is online;
// the user is on the list.
bool CConsoleUIManager::IsFriendFlagSet(uint32_t friend_index) {
  return COnlineManager::Get().IsFriendOnline(static_cast<int32_t>(friend_index));
}

bool CConsoleUIManager::IsFriendFlagSetByUser(const OnlineUser& user) { return COnlineManager::Get().IsFriend(user); }

// ---- The console update ---------------------------------------------------

void CConsoleUIManager::Update(uint32_t event, uint32_t value, uintptr_t extra) {
  COnlineManager& online = COnlineManager::Get();
  if (!IsOnlineErrorPending() && online.IsSignedIn()) {
    if (notice_timer.IsExpired() && (handling_flags & kHandlingFriendsOpen) != 0) {
      handling_flags = static_cast<uint8_t>(handling_flags & ~kHandlingFriendsOpen);
      option_bits = static_cast<uint8_t>(option_bits & ~(kOptionNoticeKind0 | kOptionNoticeKind12));
    }
    if ((option_bits & (kOptionNoticeKind0 | kOptionNoticeKind12)) != 0)
      status_flags |= kStatusNoticePending;
    progress = static_cast<float>(online.DownloadPercent()) / 100.0f;
  } else {
    option_bits = static_cast<uint8_t>(option_bits & ~(kOptionNoticeKind0 | kOptionNoticeKind12));
    status_flags = static_cast<uint8_t>(status_flags & ~kStatusNoticePending);
  }
  CUIManager::Update(event, value, extra);
}

void CConsoleUIManager::HandleOnlineError() {
  if ((handling_flags & kHandlingError) != 0) return;
  TraceCall("CConsoleUIManager::HandleOnlineError");
  handling_flags |= kHandlingError;
  dashboard_reason = -1;
  status_flags = static_cast<uint8_t>(status_flags & ~(kStatusTitleUpdate | kStatusEndsOnlineSession));
  host_lost_to_apply = 0;
  error_result = kUIResultDone;
  bool restart = true;
  const uint32_t code = PendingOnlineError();
  switch (code) {
    case 0x80151200u:
    case 0x80151006u:
      dashboard_reason = 8;
      restart = false;
      break;
    case 0x80151000u:
    case 0x80151001u:
    case 0x80151004u:
      dashboard_reason = 6;
      break;
    case 0x80151002u:
      status_flags |= kStatusTitleUpdate;
      break;
    case 0x80151003u:
    case kOnlineErrorLinkLost:
    case kOnlineErrorLinkLostInGame:
      break;
    case 0x80151005u:
      if (lan_mode != 0) status_flags |= kStatusEndsOnlineSession;
      break;
    case 0x001512F0u:
      status_flags |= kStatusEndsOnlineSession;
      dashboard_reason = 8;
      break;
    default:
      // Any other code skips the error screen.
      status_flags |= kStatusEndsOnlineSession;
      handling_flags = static_cast<uint8_t>(handling_flags & ~kHandlingError);
      ClearOnlineError();
      error_result = kUIResultBack;
      break;
  }
  if ((status_flags & kStatusEndsOnlineSession) == 0) {
    if (IsMultiplayerGame() || in_multiplayer != 0 || (status_flags & kStatusLeaveConfirmed) != 0)
      host_lost_to_apply = 3;
    if (restart) COnlineManager::Get().StopMessagesAndFriends();
    CNetSession& session = CNetSession::Get();
    session.Reset();
    session.StartNetwork();
  }
  status_flags = static_cast<uint8_t>(status_flags & ~kStatusLeaveConfirmed);
}

void CConsoleUIManager::LaunchDashboard(int32_t) { NoteStandIn("CConsoleUIManager::LaunchDashboard"); }

void CConsoleUIManager::LaunchDownloader() { NoteStandIn("CConsoleUIManager::LaunchDownloader"); }

void CConsoleUIManager::ResetFlow() {
  current_screen = 0;
  flow_state = 0;
  result = kUIResultDone;
  host_lost = 0;
  first_update_done = 0;
  timeout_armed = 0;
  entered = 0;
  entry_countdown = 0;
  screen_context = nullptr;
  lan_mode = 0;
  in_multiplayer = 0;
  option_bits = static_cast<uint8_t>(option_bits & kOptionKept);
  status_flags = 0;
  handling_flags = 0;
  silent_login_first_visit = 1;
  sign_in_started_ = 0;
  EmptyStacks();
}

// ---- Console screens --------------------------------------------------------

void CConsoleUIManager::EnterNetworkError() {
  HandleOnlineError();
  result = error_result;
}

void CConsoleUIManager::EventNetworkError(uint32_t event, uint32_t, uintptr_t) {
  if (event != kUIEventSelect && event != kUIEventBack) return;
  handling_flags = static_cast<uint8_t>(handling_flags & ~kHandlingError);
  ClearOnlineError();
  if (host_lost_to_apply != 0) host_lost = host_lost_to_apply;
  if (event == kUIEventBack) {
    result = kUIResultBack;
    return;
  }
  result = kUIResultDone;
  if ((status_flags & kStatusTitleUpdate) != 0)
    NoteStandIn("COnlineManager::StartTitleUpdate");
  else if (dashboard_reason >= 0)
    LaunchDashboard(dashboard_reason);
}

void CConsoleUIManager::EventCreateAccount(uint32_t event, uint32_t, uintptr_t) {
  if (event == kUIEventSelect) LaunchDashboard(7);
  if (event == kUIEventBack) result = kUIResultBack;
}

void CConsoleUIManager::EventDownloadableContent(uint32_t event, uint32_t, uintptr_t) {
  if (event == kUIEventBack) LaunchDownloader();
  if (event == kUIEventSelect) result = kUIResultBack;
}

// Offline the screens that need the online service or a session report
// that they cannot go on.
void CConsoleUIManager::EnterNeedsService() {
  if (!COnlineManager::Get().IsSignedIn()) result = kUIResultBack;
}

void CConsoleUIManager::EventNeedsService(uint32_t event, uint32_t value, uintptr_t extra) {
  if (!COnlineManager::Get().IsSignedIn()) {
    result = kUIResultBack;
    return;
  }
  EventChoice(event, value, extra);
}

void CConsoleUIManager::EnterFriends() {
  handling_flags |= kHandlingFriendsInUse;
  result = COnlineManager::Get().IsSignedIn() ? kUIResultDone : kUIResultBack;
}

void CConsoleUIManager::EventFriends(uint32_t event, uint32_t value, uintptr_t extra) {
  handling_flags |= kHandlingFriendsOpen;
  EventChoice(event, value, extra);
  if (!COnlineManager::Get().IsSignedIn()) result = kUIResultBack;
}

void CConsoleUIManager::EnterFriendsClosed() {
  if ((status_flags & kStatusFriendChosen) != 0) in_multiplayer = 1;
}

void CConsoleUIManager::EventFriendsClosed(uint32_t, uint32_t, uintptr_t) {
  handling_flags = static_cast<uint8_t>(handling_flags & ~kHandlingFriendsInUse);
  result = kUIResultDone;
}

void CConsoleUIManager::EnterJoinFriend() {
  status_flags = static_cast<uint8_t>(status_flags & ~kStatusFriendChosen);
  const uint32_t type = CNetSession::Get().GameType();
  if (in_multiplayer != 0 && (type == CNetSession::kModeHosting || type == CNetSession::kModeInSession))
    CNetSession::Get().LeaveMatch();
  option_bits |= kOptionFriendJoinWaitsForLevelCheck;
  in_multiplayer = 1;
  status_flags = static_cast<uint8_t>(status_flags & ~kStatusLeaveConfirmed);
  COnlineManager::Get().JoinChosenMatch();
}

namespace {
// The automatic sign-in of the stored account at the active port (port 0
// while none is chosen).
uint8_t StartAutoSignIn() {
  const int port = ChosenControllerPort();
  return COnlineManager::Get().StartAutoSignIn(port < 0 ? 0u : static_cast<uint32_t>(port)) ? 1 : 0;
}
}  // namespace

void CConsoleUIManager::EnterSilentLogin() {
  if (sign_in_started_ == 0) sign_in_started_ = StartAutoSignIn();
  timeout_armed = 1;
  timeout_timer.Start(kSignInTimeoutMs);
}

void CConsoleUIManager::EventSilentLogin(uint32_t, uint32_t, uintptr_t) {
  COnlineManager& online = COnlineManager::Get();
  if (online.IsSignedIn()) {
    result = kUIResultDone;
    return;
  }
  online.Update();
  if (sign_in_started_ == 0 || timeout_timer.IsExpired()) {
    sign_in_started_ = 0;
    result = kUIResultBack;
  }
}

// On a normal start the silent sign-in is passed by; on later visits the
// screen shows and runs the sign-in as screen 172 does.
namespace {
// The port of the player the downloader title handed back (its launch
// record's byte at offset 8), or -1 when the title was not started by it.
int DownloaderPort() {
  platform::LaunchRecord launch;
  if (platform::LaunchData().QueryLaunchInfo(launch) != 0) return -1;
  if (!launch.FromDownloader()) return -1;
  return launch.data[8] < 4 ? launch.data[8] : 0;
}
}  // namespace

void CConsoleUIManager::EnterStartUpLogin() {
  const bool first = silent_login_first_visit != 0;
  silent_login_first_visit = 0;
  if (first && sign_in_started_ == 0 && (handling_flags & kHandlingInvitation) == 0) {
    // Back from the downloader: its player's pad is the active one and the
    // front end goes on where the player left it.
    if (const int port = DownloaderPort(); port >= 0) {
      SetActiveControllerPort(port);
      timeout_armed = 1;
      timeout_timer.Start(kSignInTimeoutMs);
      CShellState::Get().ResumeFrontEnd();
      result = kUIResultDone;
      return;
    }
  }
  result = first ? kUIResultBack : kUIResultDone;
}

void CConsoleUIManager::EventStartUpLogin(uint32_t event, uint32_t value, uintptr_t extra) {
  if (sign_in_started_ == 0) sign_in_started_ = StartAutoSignIn();
  EventSilentLogin(event, value, extra);
  if (result != kUIResultNothing) result = kUIResultDone;
}

void CConsoleUIManager::EventInvitation(uint32_t event, uint32_t value, uintptr_t extra) {
  EventChoice(event, value, extra);
  if (result != kUIResultNothing) handling_flags = static_cast<uint8_t>(handling_flags & ~kHandlingInvitation);
  if (result != kUIResultDone) return;
  // Without a sign-in the invitation's account becomes the chosen one; the
  // online manager holds no invitation that needs a download.
  result = COnlineManager::Get().IsSignedIn() ? 6 : 5;
}
