#include "ui/console_ui_manager.h"

#include <atomic>
#include <cstring>

#include "app/app_state.h"
#include "app/exit_status.h"
#include "app/game_state.h"
#include "app/level/level_start.h"
#include "audio/sound_system.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "input/active_controller_port.h"
#include "net/net_session.h"
#include "online/online_error.h"
#include "online/online_manager.h"
#include "online/voice_chat.h"
#include "platform/launch/launch_data.h"
#include "platform/system/system_library.h"
#include "shell/menu_flow.h"
#include "shell/shell_overlay.h"
#include "shell/shell_state.h"
#include "ui/console_records.h"
#include "ui/menu_pages.h"
#include "ui/online_error_ways.h"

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
  // The message screens need the online service.
  SetCallbacks(92, AsEnter(&M::EnterChooseAccount), AsEvent(&M::EventChooseAccount));
  SetCallbacks(93, AsEnter(&M::EnterDone), AsEvent(&M::EventPasscode));
  SetCallbacks(118, AsEnter(&M::EnterLobbyFaction), AsEvent(&M::EventChoice));
  SetCallbacks(145, AsEnter(&M::EnterDone), AsEvent(&M::EventLeaveForFriend));
  SetCallbacks(153, AsEnter(&M::EnterMessageReceiving), AsEvent(&M::EventMessageReceiving));
  for (uint32_t slot : {155u, 164u})
    SetCallbacks(slot, AsEnter(&M::EnterVoicePlayback), AsEvent(&M::EventVoicePlayback));
  SetCallbacks(157, AsEnter(&M::EnterVoiceRecording), AsEvent(&M::EventVoiceRecording));
  SetCallbacks(158, AsEnter(&M::EnterMessageSending), AsEvent(&M::EventMessageSending));
  SetCallbacks(162, AsEnter(&M::EnterSignedInDone), AsEvent(&M::EventRecordedChoice));
  for (uint32_t slot : {140u, 142u, 143u, 144u, 148u, 149u, 150u, 151u, 160u, 161u, 163u, 165u, 166u})
    SetCallbacks(slot, AsEnter(&M::EnterFriends), AsEvent(&M::EventFriends));
  SetCallbacks(141, AsEnter(&M::EnterFriendsClosed), AsEvent(&M::EventFriendsClosed));
  SetCallbacks(167, AsEnter(&M::EnterJoinFriend), AsEvent(&M::EventAlwaysDone));
  SetCallbacks(172, AsEnter(&M::EnterSilentLogin), AsEvent(&M::EventSilentLogin));
  SetCallbacks(173, AsEnter(&M::EnterStartUpLogin), AsEvent(&M::EventStartUpLogin));
  SetCallbacks(178, AsEnter(&M::EnterDone), AsEvent(&M::EventInvitation));
}

// ---- Platform queries -------------------------------------------------------

namespace {
// The session's voice talkers; an empty table is built from the session's
// players first while the voice engine runs.
CVoiceEngine& PreparedTalkers() {
  CVoiceChat& chat = CNetSession::Get().voice_chat;
  if (chat.engine.Exists() && chat.engine.talker_count == 0) chat.SyncTalkers();
  return chat.engine;
}
platform::VoiceTalkerId TalkerIdOf(const OnlineUser& user) {
  platform::VoiceTalkerId id;
  id.user_id = user.user_id;
  id.user_flags = user.user_flags;
  return id;
}
}  // namespace

bool CConsoleUIManager::IsTalkerRegistered(const OnlineUser& user) {
  return PreparedTalkers().FindTalker(TalkerIdOf(user)) != nullptr;
}

// A talker's record keeps one flag: muted (bit 0).
bool CConsoleUIManager::SetTalkerFlags(const OnlineUser& user, uint32_t flags) {
  CVoiceEngine& engine = PreparedTalkers();
  const platform::VoiceTalkerId id = TalkerIdOf(user);
  if (engine.FindTalker(id) != nullptr) engine.SetTalkerMuted(id, (flags & kTalkerFlagMuted) != 0);
  return true;
}

bool CConsoleUIManager::IsPresenceFlagSet() { return (COnlineManager::Get().PresenceFlags() & kPresenceJoinable) != 0; }

// The friend list is the online manager's: friend `friend_index` is online;
// the user is on the list.
bool CConsoleUIManager::IsFriendFlagSet(uint32_t friend_index) {
  return COnlineManager::Get().IsFriendOnline(static_cast<int32_t>(friend_index));
}

bool CConsoleUIManager::IsFriendFlagSetByUser(const OnlineUser& user) { return COnlineManager::Get().IsFriend(user); }

void CConsoleUIManager::SetInvitationDetails(const OnlineUser& user, uint32_t attach_mode, uint32_t value,
                                             const char16_t* text) {
  COnlineManager::Get().PrepareMessage(user, attach_mode, text, value);
}

// ---- The console update ---------------------------------------------------

void CConsoleUIManager::RaiseFriendNotices(bool signed_in) {
  uint32_t requests = 0;
  uint32_t invites = 0;
  if (signed_in) {
    const CFriendList& friends = COnlineManager::Get().friend_list;
    for (uint32_t i = 0; i < friends.count && i < CFriendList::kCapacity; ++i) {
      if ((friends.friends[i].state & kFriendRequestReceived) != 0) ++requests;
      if ((friends.friends[i].state & kFriendInviteReceived) != 0) ++invites;
    }
  }
  if (requests > friend_requests_seen) {
    option_bits |= kOptionNoticeKind0;
    LOG_INFO(logcat::kUI, "notice: friend request (%u waiting)", requests);
  }
  if (invites > game_invites_seen) {
    option_bits |= kOptionNoticeKind12;
    LOG_INFO(logcat::kUI, "notice: game invitation (%u waiting)", invites);
  }
  friend_requests_seen = requests;
  game_invites_seen = invites;
}

void CConsoleUIManager::Update(uint32_t event, uint32_t value, uintptr_t extra) {
  COnlineManager& online = COnlineManager::Get();
  RaiseFriendNotices(!IsOnlineErrorPending() && online.IsSignedIn());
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
  status_flags = static_cast<uint8_t>(status_flags & ~(kStatusTitleUpdate | kStatusEndsOnlineSession));
  host_lost_to_apply = 0;
  error_result = kUIResultDone;
  const uint32_t code = PendingOnlineError();
  const OnlineErrorWay way = ClassifyOnlineError(code, lan_mode != 0);
  dashboard_reason = way.dashboard_reason;
  if (way.title_update) status_flags |= kStatusTitleUpdate;
  if (way.ends_online_session) status_flags |= kStatusEndsOnlineSession;
  if (!way.shown) {
    // Any other code skips the error screen.
    handling_flags = static_cast<uint8_t>(handling_flags & ~kHandlingError);
    ClearOnlineError();
    error_result = kUIResultBack;
  }
  const bool restarts = (status_flags & kStatusEndsOnlineSession) == 0;
  LOG_INFO(logcat::kUI, "online error %08X: %s; way on: %s%s", code, way.reason, DescribeWayOn(way),
           restarts ? (way.restart ? ", the online tasks stop and the network restarts" : ", the network restarts")
                    : "");
  if (restarts) {
    if (IsMultiplayerGame() || in_multiplayer != 0 || (status_flags & kStatusLeaveConfirmed) != 0)
      host_lost_to_apply = 3;
    if (way.restart) COnlineManager::Get().StopMessagesAndFriends();
    CNetSession& session = CNetSession::Get();
    session.Reset();
    session.StartNetwork();
  }
  status_flags = static_cast<uint8_t>(status_flags & ~kStatusLeaveConfirmed);
}

void CConsoleUIManager::LaunchDashboard(int32_t reason) {
  const platform::DashboardRecord record = platform::MakeDashboardRecord(static_cast<uint32_t>(reason), 0, 0, 0);
  LOG_INFO(logcat::kUI, "dashboard hand-off, reason %d: %s", reason, platform::DescribeRecordWords(record).c_str());
  if (!platform::RelaunchToDashboard(record)) {
    RecordOnlineError(kOnlineErrorLaunchFailed);
    return;
  }
  CAppStateManager::Get().RequestQuit(kExitDashboard);
}

void CConsoleUIManager::LaunchDownloader() {
  COnlineManager& online = COnlineManager::Get();
  const platform::DashboardRecord record = MakeDownloaderRecord(static_cast<uint8_t>(online.user_index & 3u));
  online.StopMessagesAndFriends();
  if (CMenuPages* pages = CMenuPages::Get()) pages->ClearStack();
  if (CSoundSystem* sound = CSoundSystem::Get()) sound->PauseCategory(255);
  LOG_INFO(logcat::kUI, "downloader hand-off \"%s\": %s", kDownloaderImage,
           platform::DescribeRecordWords(record).c_str());
  if (!platform::LaunchTitle(kDownloaderImage, record)) {
    RecordOnlineError(kOnlineErrorLaunchFailed);
    return;
  }
  CAppStateManager::Get().RequestQuit(kExitDownloader);
}

void CConsoleUIManager::StartTitleUpdate() {
  LOG_INFO(logcat::kUI, "title update hand-off (argument 0)");
  if (!platform::StartTitleUpdate(0)) {
    RecordOnlineError(kOnlineErrorLaunchFailed);
    return;
  }
  CAppStateManager::Get().RequestQuit(kExitTitleUpdate);
}

int32_t CConsoleUIManager::ClampFriendIndex(int32_t index) { return index < 0 ? 0 : (index >= 100 ? 99 : index); }

bool CConsoleUIManager::ChooseFriend(int32_t index) {
  const COnlineManager& online = COnlineManager::Get();
  const int32_t entry = ClampFriendIndex(index);
  if (static_cast<uint32_t>(entry) >= online.GetFriendCount()) return false;
  uint8_t image[kFriendCopyBytes];
  WriteFriendCopy(online.friend_list.At(entry), image);
  ReadFriendCopy(image, sizeof image, &chosen_friend);
  status_flags |= kStatusFriendChosen;
  return true;
}

bool CConsoleUIManager::FriendFlagsSet(int32_t index, uint32_t mask) const {
  const COnlineManager& online = COnlineManager::Get();
  const int32_t entry = ClampFriendIndex(index);
  if (static_cast<uint32_t>(entry) >= online.GetFriendCount()) return false;
  return (online.friend_list.At(entry).state & mask) == mask;
}

bool CConsoleUIManager::InviteChosenFriend() {
  COnlineManager& online = COnlineManager::Get();
  if ((status_flags & kStatusFriendChosen) == 0) return false;
  const int32_t index = online.FindFriend(OnlineUser{-1, chosen_friend.user_id, chosen_friend.user_flags});
  return index >= 0 && online.InviteFriendToGame(index);
}

void CConsoleUIManager::SetPasscodeEntry(const uint8_t (&entered)[4]) {
  for (int i = 0; i < 4; ++i) passcode_entry[i] = entered[i];
}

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
  resumed_from_downloader_ = 0;
  EmptyStacks();
}

// ---- Console screens --------------------------------------------------------

void CConsoleUIManager::EnterNetworkError() {
  HandleOnlineError();
  result = error_result;
  if (result == kUIResultBack || LevelLoaded == 0) return;
  // Over a running level: its pause and the menu's state are kept for when
  // the screen is left; the level pauses, its effects and speech fall quiet
  // and the network-error menu opens.
  CMenuFlow* menu = CMenuFlow::Get();
  CGameState& game = CGameState::Get();
  status_flags = static_cast<uint8_t>(status_flags & ~(kStatusLevelPaused | kStatusMenuOpen));
  if (game.IsPaused()) status_flags |= kStatusLevelPaused;
  if (menu != nullptr && menu->open != 0) status_flags |= kStatusMenuOpen;
  status_flags |= kStatusLevelHeld;
  game.SetPaused(true);
  if (CSoundSystem* sound = CSoundSystem::Get()) {
    sound->PauseCategory(2);
    sound->PauseCategory(0);
  }
  if (menu != nullptr) {
    menu->kind = kMenuKindNetworkError;
    ShowMenu(true, menu, true);
  }
  LOG_INFO(logcat::kUI, "network-error screen over the running level: the level is paused");
}

void CConsoleUIManager::RestoreHeldLevel() {
  if ((status_flags & kStatusLevelHeld) == 0) return;
  status_flags = static_cast<uint8_t>(status_flags & ~kStatusLevelHeld);
  CMenuFlow* menu = CMenuFlow::Get();
  const bool was_paused = (status_flags & kStatusLevelPaused) != 0;
  if (menu != nullptr && (status_flags & kStatusMenuOpen) == 0) ShowMenu(false, menu, false);
  CGameState::Get().SetPaused(was_paused);
  if (CSoundSystem* sound = CSoundSystem::Get(); sound != nullptr && !was_paused) {
    sound->ResumeCategory(2);
    sound->ResumeCategory(0);
  }
  LOG_INFO(logcat::kUI, "network-error screen left: the level's pause (%s) and menu (%s) are back",
           was_paused ? "paused" : "running", (status_flags & kStatusMenuOpen) != 0 ? "open" : "closed");
}

void CConsoleUIManager::EventNetworkError(uint32_t event, uint32_t, uintptr_t) {
  if (event != kUIEventSelect && event != kUIEventBack) return;
  handling_flags = static_cast<uint8_t>(handling_flags & ~kHandlingError);
  ClearOnlineError();
  RestoreHeldLevel();
  if (host_lost_to_apply != 0) host_lost = host_lost_to_apply;
  if (event == kUIEventBack) {
    result = kUIResultBack;
    return;
  }
  result = kUIResultDone;
  if ((status_flags & kStatusTitleUpdate) != 0)
    StartTitleUpdate();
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

void CConsoleUIManager::EnterChooseAccount() {
  in_multiplayer = 1;
  result = kUIResultDone;
  // The list the page's rows show from their first frame on.
  COnlineManager& online = COnlineManager::Get();
  online.RefreshStoredAccounts(false);
  screen_context = online.stored;
}

// The stored accounts are the online manager's list (read again from the
// platform whenever its timer has run out). Choice 0 is the new-account
// row; choices 1 (no passcode) and 2 (a passcode guards it) carry the
// front end's copy of the chosen account as their extra, which must name an
// account listed now (same user id and name).
void CConsoleUIManager::EventChooseAccount(uint32_t event, uint32_t value, uintptr_t extra) {
  COnlineManager& online = COnlineManager::Get();
  online.RefreshStoredAccounts(false);
  screen_context = online.stored;
  const OnlineAccount* listed = nullptr;
  if (event == kUIEventSelect && value != 0) {
    const auto* copy = reinterpret_cast<const OnlineAccount*>(extra);
    for (uint32_t i = 0; copy != nullptr && i < online.stored_count && i < platform::kMaxStoredAccounts; ++i)
      if (online.stored[i].user_id == copy->user_id &&
          std::memcmp(online.stored[i].name, copy->name, sizeof copy->name) == 0)
        listed = &online.stored[i];
    if (listed == nullptr) {
      LOG_WARN(logcat::kUI, "account choice %u names no stored account: ignored", value);
      return;
    }
  }
  EventChoice(event, value, extra);
  if (listed == nullptr) return;
  const OnlineAccount& account = *listed;
  uint8_t image[kAccountCopyBytes];
  WriteAccountCopy(account, image);
  ReadAccountCopy(image, sizeof image, &chosen_account);
  if ((account.options & platform::kAccountOptionPasscode) == 0) {
    const bool started = online.SignInAccount(account);
    LOG_INFO(logcat::kUI, "account \"%.16s\" chosen: sign-in %s", account.name, started ? "started" : "refused");
  } else {
    LOG_INFO(logcat::kUI, "account \"%.16s\" chosen: its passcode is asked for", account.name);
  }
}

// On result 4 the 4 buttons entered must match a guarded account's
// passcode: otherwise result 5 (wrong passcode); a match signs it in.
void CConsoleUIManager::EventPasscode(uint32_t event, uint32_t value, uintptr_t extra) {
  EventChoice(event, value, extra);
  if (result != kUIResultDone) return;
  const bool guarded = (chosen_account.options & platform::kAccountOptionPasscode) != 0;
  bool same = true;
  for (int i = 0; i < 4; ++i) same = same && chosen_account.passcode[static_cast<size_t>(i)] == passcode_entry[i];
  if (guarded && !same) {
    result = 5;
    LOG_INFO(logcat::kUI, "passcode of \"%.16s\": wrong (result 5)", chosen_account.name);
    return;
  }
  const bool started = COnlineManager::Get().SignInAccount(chosen_account);
  LOG_INFO(logcat::kUI, "passcode of \"%.16s\": right, sign-in %s", chosen_account.name,
           started ? "started" : "refused");
}

// Offline the screens that need the online service or a session report
// that they cannot go on.
void CConsoleUIManager::EnterLobbyFaction() {
  result = kUIResultDone;
  COnlineManager& online = COnlineManager::Get();
  // An online match shows this console's appear-offline choice; while
  // signed in the player is shown as playing.
  if (lan_mode == 0) online.SetPresenceFlag(kPresenceOnline, (option_bits & kOptionAppearOffline) == 0);
  if (online.IsSignedIn()) online.SetPresenceFlag(kPresencePlaying, true);
}

void CConsoleUIManager::EventLeaveForFriend(uint32_t event, uint32_t, uintptr_t) {
  if (COnlineManager::Get().IsSignedIn() && event == kUIEventSelect) {
    if (in_multiplayer != 0) CNetSession::Get().LeaveMatch();
    lan_mode = 0;
    lobby_state = 0;
    status_flags |= kStatusLeaveConfirmed;
    result = kUIResultDone;
    return;
  }
  if (event == kUIEventBack || !COnlineManager::Get().IsSignedIn()) {
    status_flags = static_cast<uint8_t>(status_flags & ~kStatusFriendChosen);
    result = kUIResultBack;
  }
}

namespace {
// The first listed message whose sender is the friend, or -1.
int32_t MessageFrom(const CMessageList& list, const FriendRecord& friend_record) {
  for (uint32_t i = 0; i < list.count && i < CMessageList::kCapacity; ++i) {
    const MessageSummary& summary = list.summaries[i];
    if (SameOnlineUser(summary.sender_id, summary.sender_flags, friend_record.user_id, friend_record.user_flags))
      return static_cast<int32_t>(i);
  }
  return -1;
}
// The online manager's step pumps the message list while the friend list
// runs; without it the screen pumps the list itself.
CMessageList& PumpedMessages() {
  COnlineManager& online = COnlineManager::Get();
  if (online.friend_list.started == 0) online.GetMessageList().Update();
  return online.GetMessageList();
}
// The online manager's message list while the player is signed in; null,
// with the screen's result set to go back, once signed out.
CMessageList* SignedInMessages(int32_t& result) {
  COnlineManager& online = COnlineManager::Get();
  if (online.IsSignedIn()) return &online.GetMessageList();
  result = kUIResultBack;
  return nullptr;
}
}  // namespace

void CConsoleUIManager::EnterMessageReceiving() {
  CMessageList* messages = SignedInMessages(result);
  if (messages == nullptr) return;
  CMessageList& list = *messages;
  chosen_message = MessageFrom(list, chosen_friend);
  // An index outside the list fails the read at once.
  list.OpenMessage(chosen_message);
  LOG_INFO(logcat::kUI, "receiving message %d of \"%.16s\"", chosen_message, chosen_friend.name);
  // Ready at once means there was nothing to read.
  if (list.read_state == CMessageList::kReady || list.read_state == CMessageList::kReadFailed) result = kUIResultBack;
}

void CConsoleUIManager::EventMessageReceiving(uint32_t event, uint32_t, uintptr_t) {
  CMessageList* messages = SignedInMessages(result);
  if (messages == nullptr) return;
  CMessageList& list = *messages;
  if (event == kUIEventBack) {
    list.CloseTasks();
    list.read_state = CMessageList::kReadIdle;
    result = kUIResultLinkLost;
    return;
  }
  PumpedMessages();
  if (list.read_state == CMessageList::kReady) result = kUIResultDone;
  if (list.read_state == CMessageList::kReadFailed) result = kUIResultBack;
}

void CConsoleUIManager::EnterVoicePlayback() {
  if (!COnlineManager::Get().IsSignedIn()) {
    result = kUIResultBack;
    return;
  }
  COnlineManager::Get().GetMessageList().PlayVoice();
  wait_timer.Start(kVoiceMessageMs);
}

void CConsoleUIManager::EventVoicePlayback(uint32_t event, uint32_t value, uintptr_t) {
  CMessageList* messages = SignedInMessages(result);
  if (messages == nullptr) return;
  CMessageList& list = *messages;
  if (event == kUIEventSelect || event == kUIEventBack) {
    list.StopVoice();
    result = event == kUIEventSelect ? static_cast<int32_t>(value) + kUIResultDone : kUIResultBack;
    return;
  }
  PumpedMessages();
  // The playback has ended, or its longest time has passed.
  if (CVoiceChat::Get().engine.playing == 0 || wait_timer.IsExpired()) {
    list.StopVoice();
    result = kUIResultDone;
  }
}

void CConsoleUIManager::EnterVoiceRecording() {
  if (!COnlineManager::Get().IsSignedIn() || !COnlineManager::Get().GetMessageList().RecordVoice(kVoiceMessageMs)) {
    result = kUIResultBack;
    return;
  }
  wait_timer.Start(kVoiceMessageMs);
}

void CConsoleUIManager::EventVoiceRecording(uint32_t event, uint32_t, uintptr_t) {
  CMessageList* messages = SignedInMessages(result);
  if (messages == nullptr) return;
  CMessageList& list = *messages;
  if (event == kUIEventSelect || event == kUIEventBack) {
    list.StopVoice();
    list.TakeRecordedLength();
    result = event == kUIEventSelect ? kUIResultDone : kUIResultBack;
    return;
  }
  PumpedMessages();
  if (CVoiceChat::Get().engine.recording == 0 || wait_timer.IsExpired()) {
    list.StopVoice();
    list.TakeRecordedLength();
    result = kUIResultDone;
  }
}

void CConsoleUIManager::EnterMessageSending() {
  // The message the screens prepared goes out.
  CMessageList* list = SignedInMessages(result);
  if (list != nullptr && list->send_task == 0) list->Send();
}

void CConsoleUIManager::EventMessageSending(uint32_t event, uint32_t, uintptr_t) {
  CMessageList* messages = SignedInMessages(result);
  if (messages == nullptr) return;
  CMessageList& list = *messages;
  if (event == kUIEventBack) {
    list.CloseTasks();
    list.send_state = CMessageList::kSendIdle;
    result = kUIResultLinkLost;
    return;
  }
  PumpedMessages();
  if (list.send_task != 0) return;
  if (list.send_state == CMessageList::kSent) {
    list.send_state = CMessageList::kSendIdle;
    result = kUIResultDone;
  } else if (list.send_state == CMessageList::kSendFailed) {
    result = kUIResultBack;
  }
}

void CConsoleUIManager::EnterSignedInDone() {
  result = COnlineManager::Get().IsSignedIn() ? kUIResultDone : kUIResultBack;
}

void CConsoleUIManager::EventRecordedChoice(uint32_t event, uint32_t value, uintptr_t extra) {
  if (!COnlineManager::Get().IsSignedIn()) {
    result = kUIResultBack;
  } else {
    EventChoice(event, value, extra);
  }
  // A recording the player turned down is thrown away.
  if (result == kUIResultBack) COnlineManager::Get().GetMessageList().FreeVoiceBuffer();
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
    SetSignedInBanner(online.sign_in.account.name);
    // The friend list (and its notices) starts with the sign-in.
    online.GetFriendsList();
    result = kUIResultDone;
    return;
  }
  online.Update();
  if (sign_in_started_ == 0 || timeout_timer.IsExpired()) {
    sign_in_started_ = 0;
    // The overlay says why nobody is signed in (the account may need its
    // passcode).
    SetSignInFailedBanner(true);
    result = kUIResultBack;
  }
}

// On a normal start the silent sign-in is passed by; on later visits the
// screen shows and runs the sign-in as screen 172 does.
namespace {
// The port of the player the downloader title handed back (its launch
// record's byte at offset 8), or -1 when the title was not started by it or
// the byte is not one of the four ports (a normal start then).
int DownloaderPort() {
  platform::LaunchRecord launch;
  if (platform::LaunchData().QueryLaunchInfo(launch) != 0) return -1;
  const int port = DownloaderLaunchPort(launch);
  if (port < 0 && launch.FromDownloader())
    LOG_WARN(logcat::kUI, "downloader launch record with port %u refused: a normal start", launch.data[8]);
  return port;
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
      resumed_from_downloader_ = 1;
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
  if (sign_in_started_ == 0) {
    // Back from the downloader its player's stored account signs in again;
    // otherwise the stored account of the active port signs in.
    sign_in_started_ = resumed_from_downloader_ != 0 ? (COnlineManager::Get().ResumeDownloaderSignIn() ? 1 : 0)
                                                     : StartAutoSignIn();
    resumed_from_downloader_ = 0;
  }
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
