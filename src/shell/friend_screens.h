#pragma once
// The friends and recent-players screens' callbacks: the friend rows'
// predicates and icons, the friend action menu's items, the recent players'
// rows, icons and action menu, the confirmation texts, and the operations
// on the recent-players list (most recent first, each player once, 16 at
// most).
#include <cstdint>

#include "online/online_types.h"

class CNetSlotTable;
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
void FriendsListUpdate(uint32_t, CUIWidget* widget, bool, uint32_t count);
void FriendsActionUpdate(uint32_t, CUIWidget* widget, bool, uint32_t count);
void RecentPlayerActionUpdate(uint32_t, CUIWidget* widget, bool, uint32_t count);

// Whether two 16-byte friend names are the same: compared byte by byte up
// to the first 0 or over all 16 bytes, never read further.
bool SameFriendName(const char* a, const char* b);
// "FriendsState": the status line of friend `index` (offline, online in a
// title, or playing it); empty for an index outside the list.
void BuildFriendStatus(int32_t index);
// The recent-player action menu's focus repair: the item to focus when the
// focused item 0 or 1 is hidden, or -1 to leave the focus.
int32_t RecentActionFocus(int32_t focused, bool item0_shown, bool item1_shown);
// Every remote player of an online session's table goes to the top of the
// recent players (local-link games add nobody).
void AddRemoteSessionPlayers(const CNetSlotTable& session, bool lan);
