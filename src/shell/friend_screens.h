#pragma once
// The friends and recent-players screens' callbacks: the friend rows'
// predicates and icons, the friend action menu's items, the recent players'
// rows, icons and action menu, the confirmation texts, and the operations
// on the recent-players list (most recent first, each player once, 16 at
// most).
#include <cstdint>

#include "online/online_types.h"

class CRecentPlayers;
class CUIWidget;

// A recent player's 36-byte entry: user record (player id, user id, user
// flags), name (16 bytes) and a flag byte, little-endian.
struct RecentPlayerRecord {
  int32_t player_id = -1;
  uint64_t user_id = 0;
  uint32_t user_flags = 0;
  char name[16] = {};
  uint8_t flag = 0;
};
RecentPlayerRecord ReadRecentPlayer(const CRecentPlayers& recent, int32_t index);
void WriteRecentPlayer(CRecentPlayers& recent, int32_t index, const RecentPlayerRecord& record);
// Adds a player at the top: an entry of the same user (ids equal, low two
// bits of the flags equal) goes first; with 16 left the oldest is dropped.
void AddRecentPlayer(CRecentPlayers& recent, const RecentPlayerRecord& record);
// Removes the user's entry, closing the gap; false when it is not listed.
bool RemoveRecentPlayer(CRecentPlayers& recent, const OnlineUser& user);

// Friend `index`'s state word, or nothing (false) for an index below 0 or
// not below the friend count.
bool FriendState(int32_t index, uint32_t* state);
// The index among its list of the row holding `widget` (the widget's
// parent); -1 without one.
int32_t RowIndexOf(const CUIWidget* widget);

void FriendsRemoveConfirmUpdate(uint32_t, CUIWidget*, bool, uint32_t count);
void FriendsBlockConfirmUpdate(uint32_t, CUIWidget*, bool, uint32_t count);
void RecentPlayerListUpdate(uint32_t, CUIWidget* widget, bool, uint32_t count);
