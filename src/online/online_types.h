#pragma once
// The records the online services share: a user, a stored account and a
// friend as the online library delivers them.
#include <cstdint>

#include "platform/online/account_store.h"

// A user of the online service. Two records name the same user when their
// user ids are equal and the low 2 bits of their user flags (the guest
// number) are equal.
struct OnlineUser {
  int32_t player_id = -1;
  uint64_t user_id = 0;
  uint32_t user_flags = 0;
};

inline bool SameOnlineUser(uint64_t id_a, uint32_t flags_a, uint64_t id_b, uint32_t flags_b) {
  return id_a == id_b && (flags_a & 3u) == (flags_b & 3u);
}
inline bool SameOnlineUser(const OnlineUser& a, const OnlineUser& b) {
  return SameOnlineUser(a.user_id, a.user_flags, b.user_id, b.user_flags);
}

using OnlineAccount = platform::StoredAccount;

// Presence flags of the signed-in user.
inline constexpr uint32_t kPresenceOnline = 0x1;
inline constexpr uint32_t kPresencePlaying = 0x2;
inline constexpr uint32_t kPresenceVoice = 0x8;
inline constexpr uint32_t kPresenceJoinable = 0x10;

// Friend state bits.
inline constexpr uint32_t kFriendOnline = 1u << 0;
inline constexpr uint32_t kFriendPlaying = 1u << 1;
inline constexpr uint32_t kFriendVoice = 1u << 3;
inline constexpr uint32_t kFriendJoinable = 1u << 4;
inline constexpr uint32_t kFriendInviteSent = 1u << 26;
inline constexpr uint32_t kFriendInviteReceived = 1u << 27;
inline constexpr uint32_t kFriendInviteAccepted = 1u << 28;
inline constexpr uint32_t kFriendInviteDeclined = 1u << 29;
inline constexpr uint32_t kFriendRequestSent = 1u << 30;
inline constexpr uint32_t kFriendRequestReceived = 1u << 31;

// A friend as the online library delivers it.
struct FriendRecord {
  uint64_t user_id = 0;
  uint32_t user_flags = 0;
  char name[16] = {};
  uint32_t state = 0;
  uint8_t session_id[8] = {};
  uint32_t title_id = 0;
  uint32_t host_address = 0;
  uint16_t host_port = 0;
};
