/*
 * Ties together sign-in, presence, the hosted session, matchmaking, friends, messages, mutes and
 * feedback for one player. Update pumps them in turn and goes no further than the sign-in until a
 * player is signed in. Friends and messages start on the first GetFriendsList after sign-in and
 * the mute service on the first GetMuteList, so Update alone does not start them. Many refused
 * library calls end in RecordOnlineError, where a screen can pick them up. SignOut takes the parts
 * down before it ends the sign-in itself.
 */
#include "online/online_manager.h"

#include <cstring>

#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "online/online_error.h"
#include "platform/network/address_word.h"

COnlineManager& COnlineManager::Get() {
  static COnlineManager manager;
  return manager;
}

COnlineManager::COnlineManager() {
  refresh_timer.Start(1000);
  friend_list.Clear();
  initialised = 1;
}

void COnlineManager::Update() {
  if (initialised == 0) return;
  if (!sign_in.Update()) return;
  if (!IsSignedIn()) return;
  // The hosted session's tasks, its key releases and its quality listener.
  const int32_t hosted_answer = hosted.Update();
  // The presence waits until the hosted session has settled. A session that is ready is published
  // once; a failed one merely drops the request.
  if (publish_pending != 0 && (hosted_answer < 0 || hosted.IsReadyOrUpdating())) {
    publish_pending = 0;
    // The created session is named in the presence, with this console as
    // its host: a friend's game finds it there.
    if (hosted.IsReadyOrUpdating()) PublishPresence();
  }
  UpdateMatchmakingPumps();
  sign_in.Update();
  // Messages share the friend list's started flag, because GetFriendsList starts the two together.
  if (friend_list.started != 0) {
    messages.Update();
    friend_list.Update();
  }
  mute_list.Update();
  UpdateFeedback();
}

void COnlineManager::SignOut() {
  if (initialised == 0) return;
  TraceCall("COnlineManager::SignOut");
  messages.CloseTasks();
  mute_list.Close();
  if (feedback_task != 0) platform::OnlineLibrary::Get().CloseTask(feedback_task);
  feedback_task = 0;
  friend_list.Stop();
  friend_list.Clear();
  // Otherwise a later presence published without a hosted session would still name this voice
  // session.
  std::memset(voice_session_id, 0, sizeof voice_session_id);
  voice_game_address = 0;
  // A hosted session goes from the service with its host.
  if (IsSignedIn() && hosted.state != CHostedSession::kIdle) DeleteHostedSession();
  // Follows the delete above, which is chosen by the session's state.
  hosted.Reset();
  custom_match.Cancel();
  quick_match.Cancel();
  stats.Abandon();
  pump_leaderboard = 0;
  pump_upload = 0;
  // Comes last because the hosted session is deleted only while IsSignedIn still answers true.
  sign_in.SignOut();
}

void COnlineManager::Shutdown() {
  if (initialised == 0) return;
  SignOut();
  CVoiceChat::Get().Stop();
  platform::OnlineLibrary::Get().Disconnect();
  // Cleared at the end, since SignOut does nothing without it. From here on Update, SignOut and a
  // second Shutdown return at once.
  initialised = 0;
  LOG_DEBUG("online", "manager shut down");
}

// Between two expiries of the timer the count from the last read is answered without asking the
// library; `force` skips that wait.
uint32_t COnlineManager::RefreshStoredAccounts(bool force) {
  if (!force && !refresh_timer.IsExpired()) return stored_count;
  // Restarted before the outcome is known, so a failing read is not repeated on every call either.
  refresh_timer.Restart();
  ++library_account_reads;
  std::vector<platform::StoredAccount> accounts;
  const int32_t code = platform::OnlineLibrary::Get().GetStoredAccounts(accounts);
  // Zeroed before the code is checked: after a failed read the list is empty, not stale.
  stored_count = 0;
  if (code < 0) {
    RecordOnlineError(static_cast<uint32_t>(code));
    return 0;
  }
  for (const platform::StoredAccount& account : accounts) {
    if (stored_count == platform::kMaxStoredAccounts) break;
    stored[stored_count++] = account;
  }
  return stored_count;
}

// The pointer leads into `stored`, so it and the name from GetInvitedAccountName hold only until
// the accounts are read again.
const OnlineAccount* COnlineManager::FindInvitedAccount() {
  if (launch_invitation_present == 0) return nullptr;
  RefreshStoredAccounts(true);
  for (uint32_t i = 0; i < stored_count; ++i)
    if (SameOnlineUser(stored[i].user_id, stored[i].user_flags, launch_invitation.host.user_id,
                       launch_invitation.host.user_flags))
      return &stored[i];
  return nullptr;
}

const char* COnlineManager::GetInvitedAccountName() {
  const OnlineAccount* account = FindInvitedAccount();
  return account != nullptr ? account->name : nullptr;
}

OnlineUser COnlineManager::SignedInUser() const {
  OnlineUser user;
  user.user_id = sign_in.account.user_id;
  user.user_flags = sign_in.account.user_flags;
  return user;
}

bool COnlineManager::PublishPresence() {
  // A hosted session names itself and this console's address, where a
  // friend joining it finds the host; otherwise the session voice is
  // relayed for, with this console's game address in it.
  bool hosting = false;
  // One nonzero byte anywhere in the id is enough to count as hosting.
  for (uint8_t b : hosted.session_id) hosting = hosting || b != 0;
  const int32_t code =
      hosting ? platform::OnlineLibrary::Get().SetPresence(presence_flags, hosted.session_id,
                                                           platform::AddressWord(platform::Network().OwnAddress()), 0)
              : platform::OnlineLibrary::Get().SetPresence(presence_flags, voice_session_id, voice_game_address, 0);
  LOG_INFO("online", "presence %s%s%s%s(0x%x)%s", (presence_flags & kPresenceOnline) ? "online " : "",
           (presence_flags & kPresencePlaying) ? "playing " : "", (presence_flags & kPresenceVoice) ? "voice " : "",
           (presence_flags & kPresenceJoinable) ? "joinable " : "", presence_flags,
           code == 0 ? "" : " refused");
  if (code != 0) RecordOnlineError(static_cast<uint32_t>(code));
  return code == 0;
}

bool COnlineManager::SetPresenceFlag(uint32_t mask, bool on) {
  // Before sign-in nothing is published and the flags keep their value.
  if (!IsSignedIn()) return true;
  // The flags change before the service is asked and keep the new value if it refuses. With flags
  // of 0x5, switching mask 0x4 off leaves 0x1, and switching it on again gives 0x5.
  presence_flags = on ? presence_flags | mask : presence_flags & ~mask;
  return PublishPresence();
}

void COnlineManager::PublishVoicePresence(bool voice) {
  // A banned account has the flag cleared, not just left alone, so one set earlier is withdrawn as
  // well.
  if ((sign_in.account.user_flags & platform::kUserFlagVoiceBanned) != 0) voice = false;
  SetPresenceFlag(kPresenceVoice, voice);
}

// Joinability is told in two places, the session's own attribute and the player's presence. The
// first is touched only while a session exists or is being created.
void COnlineManager::SetJoinable(bool joinable) {
  if (hosted.state == CHostedSession::kCreating || hosted.IsReadyOrUpdating()) {
    hosted.SetAttribute(CHostedSession::kJoinable, joinable ? 1 : 0);
    hosted.PublishUpdate();
  }
  SetPresenceFlag(kPresenceJoinable, joinable);
}

void COnlineManager::StopMessagesAndFriends() {
  messages.CloseTasks();
  friend_list.Stop();
}

// Also reopens the service after SetMuted or an Update has closed it on a failure. The entries
// arrive through later Updates, so the list can still be empty on return.
CMuteList& COnlineManager::GetMuteList() {
  if (initialised != 0 && mute_list.service_task == 0) mute_list.Start(static_cast<int32_t>(user_index));
  return mute_list;
}

// One feedback runs at a time: a new one closes the task of the one before, finished or not. True
// means only that the request was started; UpdateFeedback learns the outcome.
bool COnlineManager::SendPlayerFeedback(uint32_t, uint64_t user_id, uint32_t user_flags, uint32_t kind) {
  platform::OnlineLibrary& library = platform::OnlineLibrary::Get();
  if (feedback_task != 0) library.CloseTask(feedback_task);
  feedback_task = 0;
  const int32_t code = library.SendFeedback(user_id, user_flags, kind, feedback_task);
  if (code != 0) {
    feedback_task = 0;
    RecordOnlineError(static_cast<uint32_t>(code));
    LOG_WARN("online", "feedback of kind %u refused (0x%08X)", kind, static_cast<uint32_t>(code));
    return false;
  }
  return true;
}

void COnlineManager::UpdateFeedback() {
  if (feedback_task == 0) return;
  platform::OnlineLibrary& library = platform::OnlineLibrary::Get();
  const int32_t answer = library.ContinueTask(feedback_task);
  if (answer == 0) return;
  // A failed task is reported once and closed (it is not continued again).
  if (answer < 0) RecordOnlineError(static_cast<uint32_t>(answer));
  LOG_INFO("online", "feedback %s", answer > 0 ? "taken by the service" : "refused by the service");
  library.CloseTask(feedback_task);
  feedback_task = 0;
}

// ---- friends ----

CFriendList& COnlineManager::GetFriendsList() {
  // Stepped here as well, so the signed-in test below sees the current state and not that of the
  // last Update.
  sign_in.Update();
  if (initialised != 0 && IsSignedIn() && friend_list.started == 0) {
    if (friend_list.Start(static_cast<int32_t>(user_index))) friend_list.Update();
    // Runs whatever friend_list.Start answers, so messages do not depend on the friend list having
    // started.
    messages.Start(static_cast<int32_t>(user_index));
  }
  return friend_list;
}

void COnlineManager::GetFriendUser(OnlineUser& out, int32_t index) const {
  // A negative index is read as 0, the first entry.
  const FriendRecord& record = friend_list.At(index < 0 ? 0 : index);
  out.player_id = -1;
  out.user_id = record.user_id;
  out.user_flags = record.user_flags;
}

int32_t COnlineManager::FindFriend(const OnlineUser& user) const {
  for (uint32_t i = 0; i < friend_list.count; ++i)
    if (SameOnlineUser(friend_list.friends[i].user_id, friend_list.friends[i].user_flags, user.user_id,
                       user.user_flags))
      return static_cast<int32_t>(i);
  return -1;
}

// The comparison is bounded by the name field, so a stored name that fills it without a terminator
// is not read past its end.
int32_t COnlineManager::FindFriendByName(const char* name) const {
  for (uint32_t i = 0; i < friend_list.count; ++i)
    if (std::strncmp(friend_list.friends[i].name, name, sizeof(friend_list.friends[i].name)) == 0)
      return static_cast<int32_t>(i);
  return -1;
}

bool COnlineManager::IsFriendOnline(int32_t index) const {
  const int32_t listed = friend_list.ListedIndex(index);
  return listed >= 0 && (friend_list.friends[listed].state & kFriendOnline) != 0;
}

// Shared ending of the friend actions, where 0 means the service agreed. The list is then updated
// at once, and its answer becomes the result of the action.
bool COnlineManager::AfterFriendAction(int32_t code) {
  if (code != 0) {
    LOG_INFO("online", "the service refused the friend action (%08X)", static_cast<uint32_t>(code));
    RecordOnlineError(static_cast<uint32_t>(code));
    return false;
  }
  return friend_list.Update();
}

bool COnlineManager::SendFriendRequest(const OnlineUser& user) {
  if (friend_list.started == 0) return false;
  return AfterFriendAction(platform::OnlineLibrary::Get().FriendRequest(user.user_id, user.user_flags));
}

bool COnlineManager::RemoveFriend(int32_t index) {
  const int32_t listed = friend_list.ListedIndex(index);
  if (listed < 0) return false;
  const FriendRecord& f = friend_list.friends[listed];
  return AfterFriendAction(platform::OnlineLibrary::Get().RemoveFriend(f.user_id, f.user_flags));
}

// A request that was sent is an entry in the same list as the friends, so removing the entry
// withdraws it.
bool COnlineManager::WithdrawFriendRequest(int32_t index) { return RemoveFriend(index); }

bool COnlineManager::WithdrawFriendRequestByUser(const OnlineUser& user) {
  const int32_t index = FindFriend(user);
  if (index < 0) return false;
  return WithdrawFriendRequest(index);
}

bool COnlineManager::AcceptFriendRequest(int32_t index) {
  const int32_t listed = friend_list.ListedIndex(index);
  if (listed < 0) return false;
  const FriendRecord& f = friend_list.friends[listed];
  // 1 accepts; DeclineFriendRequest passes 0 to decline and 2 to block the sender as well.
  return AfterFriendAction(platform::OnlineLibrary::Get().AnswerFriendRequest(f.user_id, f.user_flags, 1));
}

bool COnlineManager::DeclineFriendRequest(int32_t index, bool block) {
  const int32_t listed = friend_list.ListedIndex(index);
  if (listed < 0) return false;
  const FriendRecord& f = friend_list.friends[listed];
  return AfterFriendAction(
      platform::OnlineLibrary::Get().AnswerFriendRequest(f.user_id, f.user_flags, block ? 2u : 0u));
}

bool COnlineManager::AnswerGameInvite(int32_t index, uint32_t answer) {
  const int32_t listed = friend_list.ListedIndex(index);
  if (listed < 0) return false;
  return friend_list.AnswerGameInvite(friend_list.friends[listed], answer);
}

// Starts the friend list if necessary and stops it together with the messages at the end, even if
// both were running before the call.
bool COnlineManager::RevokeGameInvites() {
  GetFriendsList();
  if (friend_list.started == 0) return false;
  bool answer = true;
  for (uint32_t i = 0; i < friend_list.count; ++i) {
    if ((friend_list.friends[i].state & kFriendInviteSent) == 0) continue;
    // A refusal does not end the loop, so the remaining invitations are still revoked. The answer
    // is false if one failed and true if there were none to revoke.
    if (!friend_list.RevokeGameInvite(hosted.session_id, friend_list.friends[i])) answer = false;
  }
  StopMessagesAndFriends();
  return answer;
}
