/*
 * Keeps a bounded local copy of the player's friends in step with one long-running library task,
 * and sends, revokes and answers game invitations through the same library. Start opens the task,
 * Update steps it and copies the list when the library reports new results, and Stop or Clear
 * closes it. The invitation calls need that task open and end with an Update, so their result also
 * reflects the state of the task.
 */
#include "online/friend_list.h"

#include <algorithm>
#include <cstring>

#include "core/debug/log.h"
#include "online/online_error.h"
#include "online/online_manager.h"

// A repeated call for the same user changes nothing while the list is started. The answer of the
// first Update is not passed on, so true does not prove that a list has arrived.
bool CFriendList::Start(int32_t user) {
  if (started != 0 && user_index == user) return true;
  user_index = user;
  started = 1;
  const int32_t code = platform::OnlineLibrary::Get().StartFriends(task);
  if (code != 0) {
    RecordOnlineError(static_cast<uint32_t>(code));
    platform::OnlineLibrary::Get().CloseTask(task);
    task = 0;
    return false;
  }
  Update();
  return true;
}

bool CFriendList::Update() {
  COnlineManager::Get().sign_in.Update();
  // Having no open task counts as success; the sign-in has been stepped by then in either case.
  if (task == 0) return true;
  platform::OnlineLibrary& library = platform::OnlineLibrary::Get();
  const int32_t answer = library.ContinueTask(task);
  if (answer == platform::kTaskNewResults) {
    TakeResults();
  } else if (answer < 0) {
    RecordOnlineError(static_cast<uint32_t>(answer));
    library.CloseTask(task);
    task = 0;
    // With the count at 0, ListedIndex answers -1 for every index, although started stays set.
    count = 0;
    return false;
  }
  return true;
}

void CFriendList::TakeResults() {
  platform::OnlineLibrary& library = platform::OnlineLibrary::Get();
  const std::vector<online_wire::Friend>& list = library.Friends();
  // 130 friends from the library give a count of 100. Records past the count keep what they held
  // before, so readers must go by the count.
  count = static_cast<uint32_t>(std::min<size_t>(list.size(), kCapacity));
  for (uint32_t i = 0; i < count; ++i) {
    const online_wire::Friend& from = list[i];
    FriendRecord& to = friends[i];
    // The record is reset first because the name copy below stops one byte short of the field and
    // writes no terminator of its own.
    to = FriendRecord{};
    to.user_id = from.user_id;
    to.user_flags = from.user_flags;
    std::memcpy(to.name, from.name.data(), std::min(from.name.size(), sizeof(to.name) - 1));
    to.state = from.state;
    std::memcpy(to.session_id, from.session_id.data(), sizeof(to.session_id));
    to.title_id = from.title_id;
    to.host_address = from.host_address;
    to.host_port = from.host_port;
  }
  LOG_DEBUG("online", "friend list: %u friend(s)", count);
}

void CFriendList::WaitForList() {
  platform::OnlineLibrary& library = platform::OnlineLibrary::Get();
  if (task == 0 || !library.TaskWaiting(task)) return;
  // Any non-zero answer ends the wait, but only new results are acted on; a negative one changes
  // nothing in this object.
  const int32_t answer = library.WaitTask(task, [](int32_t a) { return a != 0; });
  if (answer == platform::kTaskNewResults) TakeResults();
}

bool CFriendList::Stop() {
  if (started != 0 && task != 0) {
    platform::OnlineLibrary& library = platform::OnlineLibrary::Get();
    const auto pump_sign_in = [] { COnlineManager::Get().sign_in.Update(); };
    if (library.LinkUp()) {
      // The order matters: wait until the task has nothing more to report, ask the library to
      // stop, wait for the finish, then close the handle. Without a link both waits are skipped,
      // but the stop and the close still happen.
      const int32_t pending = library.WaitTask(task, [](int32_t a) { return a == 0; }, pump_sign_in);
      if (pending < 0) RecordOnlineError(static_cast<uint32_t>(pending));
    }
    library.StopFriends(task);
    if (library.LinkUp()) {
      const int32_t end =
          library.WaitTask(task, [](int32_t a) { return a == platform::kTaskFinished; }, pump_sign_in);
      if (end < 0 && end != platform::kOnlineBadHandle) RecordOnlineError(static_cast<uint32_t>(end));
    }
    library.CloseTask(task);
    task = 0;
  }
  // The count and the records stay as they were; ListedIndex refuses them because started is 0.
  started = 0;
  return true;
}

void CFriendList::Clear() {
  if (task != 0) platform::OnlineLibrary::Get().CloseTask(task);
  task = 0;
  started = 0;
  count = 0;
  user_index = -1;
}

bool CFriendList::SendGameInvite(const uint8_t session_id[8], const FriendRecord& record) {
  if (started == 0 || task == 0) return false;
  const int32_t code = platform::OnlineLibrary::Get().SendGameInvite(record.user_id, record.user_flags, session_id);
  if (code != 0) {
    RecordOnlineError(static_cast<uint32_t>(code));
    return false;
  }
  LOG_INFO("online", "game invitation sent to %s", record.name);
  // False here can also mean that the friend task failed after the library had taken the
  // invitation.
  return Update();
}

bool CFriendList::RevokeGameInvite(const uint8_t session_id[8], const FriendRecord& record) {
  if (started == 0 || task == 0) return false;
  const int32_t code =
      platform::OnlineLibrary::Get().RevokeGameInvite(record.user_id, record.user_flags, session_id);
  if (code != 0) {
    RecordOnlineError(static_cast<uint32_t>(code));
    return false;
  }
  return Update();
}

bool CFriendList::AnswerGameInvite(const FriendRecord& record, uint32_t answer) {
  if (started == 0 || task == 0 || !COnlineManager::Get().IsSignedIn()) return false;
  const int32_t code = platform::OnlineLibrary::Get().AnswerGameInvite(record.user_id, record.user_flags, answer);
  if (code != 0) {
    RecordOnlineError(static_cast<uint32_t>(code));
    return false;
  }
  // Only the log text depends on 1 meaning accepted; the library has been given the caller's
  // number unchanged.
  LOG_INFO("online", "game invitation of %s %s", record.name, answer == 1 ? "accepted" : "declined");
  return Update();
}
