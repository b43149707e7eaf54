#pragma once
// The signed-in player's friend list as the online service keeps it, and
// the game invitations sent from it.
#include <cstdint>

#include "online/online_types.h"
#include "platform/online/online_library.h"

class CFriendList {
 public:
  static constexpr uint32_t kCapacity = 100;

  bool Start(int32_t user_index);
  bool Update();
  bool Stop();
  // Waits in place (bounded) for a list the service is still sending.
  void WaitForList();
  // Not started, count 0, user index -1, task closed.
  void Clear();
  bool SendGameInvite(const uint8_t session_id[8], const FriendRecord& record);
  bool RevokeGameInvite(const uint8_t session_id[8], const FriendRecord& record);
  bool AnswerGameInvite(const FriendRecord& record, uint32_t answer);

  // Friend `index`; an index of 100 or more addresses the last record.
  const FriendRecord& At(int32_t index) const { return friends[index >= 100 ? 99 : index]; }
  // The record an index addresses (100 or more: the last), or -1 when it
  // is below 0 or not below the count, or the list is not started: a
  // friend action on it asks the library nothing.
  int32_t ListedIndex(int32_t index) const {
    const int32_t clamped = index >= static_cast<int32_t>(kCapacity) ? static_cast<int32_t>(kCapacity) - 1 : index;
    return started != 0 && clamped >= 0 && static_cast<uint32_t>(clamped) < count ? clamped : -1;
  }

  FriendRecord friends[kCapacity];
  platform::OnlineTask task = 0;
  uint32_t count = 0;
  int32_t user_index = -1;
  uint8_t started = 0;

 private:
  void TakeResults();
};
