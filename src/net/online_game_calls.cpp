// The online manager's operations that reach into the game: the UI
// manager's appear-offline option at sign-in, the active controller port,
// the network session's kicked ring and joining a friend's session.
#include <cstring>

#include "core/debug/log.h"
#include "input/active_controller_port.h"
#include "net/net_session.h"
#include "online/online_error.h"
#include "online/online_manager.h"
#include "platform/launch/launch_data.h"
#include "ui/ui_manager.h"

bool COnlineSignIn::FinishSignIn() {
  COnlineManager& manager = COnlineManager::Get();
  platform::OnlineLibrary& library = platform::OnlineLibrary::Get();
  state = kSignedIn;
  automatic_failed = 0;
  LOG_INFO("online", "%s signed in (user %016llX, flags 0x%x) at port %u", account.name,
           static_cast<unsigned long long>(account.user_id), account.user_flags, manager.user_index);
  if (library.StartNotification(notification_task) != 0) {
    RecordOnlineError(static_cast<uint32_t>(platform::kOnlineNoService));
    library.CloseTask(notification_task);
    notification_task = 0;
  }
  CUIManager& ui = CUIManager::Get();
  ui.SetAppearOffline(false);
  manager.SetPresenceFlag(kPresenceOnline, (ui.option_bits & CUIManager::kOptionAppearOffline) == 0);
  CVoiceChat& chat = CVoiceChat::Get();
  const bool voice = chat.Start(true);
  manager.PublishVoicePresence(chat.HasCommunicator());
  manager.SetPresenceFlag(kPresencePlaying, false);
  manager.SetJoinable(false);
  manager.mute_list.Start(static_cast<int32_t>(manager.user_index));
  return voice;
}

bool COnlineManager::SignInAccount(const OnlineAccount& account) {
  if (initialised == 0) return false;
  const int port = ChosenControllerPort() < 0 ? 0 : ChosenControllerPort();
  if (!sign_in.StartLogon(account)) return false;
  user_index = static_cast<uint32_t>(port);
  SetActiveControllerPort(port);
  return true;
}

bool COnlineManager::ResumeDownloaderSignIn() {
  platform::LaunchRecord launch;
  if (platform::LaunchData().QueryLaunchInfo(launch) != 0 || launch.type != platform::kLaunchFromTitle) return false;
  uint32_t marker = 0;
  std::memcpy(&marker, launch.data, sizeof(marker));
  if (marker != kDownloaderMarker) return false;
  // The launch data names the user (never a credential): its user id at
  // offset 12 and flags at 20; the stored account of that user logs on.
  uint64_t user_id = 0;
  uint32_t user_flags = 0;
  std::memcpy(&user_id, launch.data + 12, sizeof(user_id));
  std::memcpy(&user_flags, launch.data + 20, sizeof(user_flags));
  // The port comes from outside: only ports 0 to 3 exist, any other byte
  // is a normal start (no sign-in).
  const uint8_t port = launch.data[8];
  if (port > 3) {
    LOG_WARN("online", "the downloader's launch names port %u: no sign-in", port);
    return true;
  }
  RefreshStoredAccounts(true);
  for (uint32_t i = 0; i < stored_count; ++i) {
    if (!SameOnlineUser(stored[i].user_id, stored[i].user_flags, user_id, user_flags)) continue;
    // The logon's account is read at the port it was made for.
    user_index = port;
    SetActiveControllerPort(port);
    sign_in.StartLogon(stored[i]);
    return true;
  }
  LOG_INFO("online", "the downloader's launch names no stored account: no sign-in");
  return true;
}

bool COnlineManager::InviteFriendToGame(int32_t index) {
  const int32_t listed = friend_list.ListedIndex(index);
  if (listed < 0) return false;
  const FriendRecord& record = friend_list.friends[listed];
  // A friend kicked from this session is let back in by the invitation.
  CNetSession& session = CNetSession::Get();
  for (CNetSession::KickedRecord& kicked : session.kicked_list) {
    uint64_t id = 0;
    std::memcpy(&id, kicked.user_id, sizeof(id));
    if (id != 0 && SameOnlineUser(id, kicked.user_flags, record.user_id, record.user_flags)) kicked = {};
  }
  return friend_list.SendGameInvite(hosted.session_id, record);
}

bool COnlineManager::JoinFriendSession(const FriendRecord& record) {
  if (initialised == 0 || !IsSignedIn()) return false;
  hosted.Reset();
  RevokeGameInvites();
  uint8_t session_id[8];
  if (launch_invitation_present != 0) {
    std::memcpy(session_id, launch_invitation.host.session_id, sizeof(session_id));
    launch_invitation_present = 0;
  } else {
    std::memcpy(session_id, record.session_id, sizeof(session_id));
    CNetSession& session = CNetSession::Get();
    if (CNetSession::IsNetworkedType(session.GameType()) && CUIManager::Get().in_multiplayer != 0) session.Leave();
  }
  platform::OnlineLibrary& library = platform::OnlineLibrary::Get();
  platform::OnlineTask task = 0;
  const int32_t started = library.FindSession(session_id, task);
  if (started != 0) {
    RecordOnlineError(static_cast<uint32_t>(started));
    return false;
  }
  // The find task is closed on every way out.
  const int32_t answer = library.WaitTask(task, [](int32_t a) { return a == platform::kTaskFinished; },
                                          [] { CNetSession::Get().CheckLink(); });
  const online_wire::Friend host = library.FoundSession();
  library.CloseTask(task);
  if (answer < 0) {
    RecordOnlineError(static_cast<uint32_t>(answer));
    LOG_INFO("online", "the session of %s was not found (%08X)", record.name, static_cast<uint32_t>(answer));
    return false;
  }
  if (host.host_address == 0) {
    LOG_INFO("online", "the session of %s names no host", record.name);
    return false;
  }
  platform::NetAddress4 address;
  for (int i = 0; i < 4; ++i) address.bytes[i] = static_cast<uint8_t>(host.host_address >> (24 - 8 * i));
  LOG_INFO("online", "the session of %s found: its host is at %u.%u.%u.%u", host.name.c_str(), address.bytes[0],
           address.bytes[1], address.bytes[2], address.bytes[3]);
  // The host's session says which level it plays.
  return JoinSession(session_id, address, 0);
}
