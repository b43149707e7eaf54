// The friends and recent-players screens over untrusted records: a friend
// list as the service may send it (count, names without terminator, any
// state and title), a remembered position and name, and recent-player
// entries as stored bytes; the list and action updates and every row and
// menu predicate run over them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "row_bytes.h"
#include "core/text/crc_string.h"
#include "online/online_manager.h"
#include "shell/friend_screens.h"
#include "shell/shell_data.h"
#include "shell/shell_services.h"
#include "ui/ui_list.h"
#include "ui/ui_registry.h"
#include "ui/ui_widget.h"

namespace {

// Names are hashed and looked up in the registry at run time, and one that is not found is skipped
// without a word. An entry must match its registered name exactly, or that predicate drops out of
// the run.
const char* const kRowPredicates[] = {
    "FriendVisible", "FriendOnlineIconVisible", "FriendVoiceOnIconVisible", "FriendVoiceOffIconVisible",
    "FriendRequestReceivedIconVisible", "FriendRequestSentIconVisible", "FriendGameInviteReceivedVisible",
    "FriendGameInviteSentVisible", "RecentPlayerVisible", "RPOnlineIconVisible", "RPRequestSentIconVisible",
    "RPRequestReceivedIconVisible", "RPGameInviteReceivedIconVisible", "RPGameInviteSentVisible",
    "RPVoiceOnIconVisible", "RPVoiceOffIconVisible", "RPThruSpeakersIconVisible", "RecentPlayerSpeakingVisible",
    "PlayerSpeakingVisible"};
// These are called with a null widget, so a predicate that reads its cell belongs in the row table
// instead.
const char* const kMenuPredicates[] = {
    "FriendsActionWithdrawRequestVisible", "FriendsActionAcceptRequestVisible", "FriendsActionRemoveVisible",
    "FriendsActionAcceptGameInviteVisible", "FriendsActionWithdrawGameInviteVisible", "FriendsActionJoinVisible",
    "FriendsActionSendGameInviteVisible", "FriendsActionHasMessage", "RPFriendInviteVisible",
    "RPFriendWithdrawInviteVisible", "RPVoiceMuteVisible", "RPVoiceUnMuteVisible", "FriendScrollVisible",
    "HasFriends", "NoFriends", "HasRecentPlayers", "RPScrollVisible"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  // All fields are drawn from this one reader in order, so adding or moving a read changes what
  // the later bytes of a saved input mean.
  RowBytes in{data, size};
  COnlineManager& online = COnlineManager::Get();
  CFriendList& list = online.friend_list;
  // The remainder by kCapacity + 1 allows an empty list and an exactly full one, but never a count
  // past the array.
  list.count = in.U8() % (CFriendList::kCapacity + 1);
  for (uint32_t i = 0; i < CFriendList::kCapacity; ++i) {
    FriendRecord& record = list.friends[i];
    // Slots past the count are cleared too, because the manager outlives the call and would
    // otherwise still hold friends from an earlier input.
    record = FriendRecord{};
    if (i >= list.count) continue;
    in.Take(&record.user_id, sizeof record.user_id);
    in.Take(&record.user_flags, sizeof record.user_flags);
    in.Take(record.name, sizeof record.name);
    in.Take(&record.state, sizeof record.state);
    in.Take(&record.title_id, sizeof record.title_id);
  }
  CShellData& shell = CShellData::Get();
  shell.remembered_list_position = in.U8();
  in.Take(shell.remembered_friend_name, 16);
  // Index 16 follows the 16 bytes just taken, so this name always ends, unlike the record names
  // above.
  shell.remembered_friend_name[16] = 0;
  in.Take(&shell.current_friend.user_id, sizeof shell.current_friend.user_id);
  CRecentPlayers* recent = CRecentPlayers::Create();
  in.Take(recent->entries, sizeof recent->entries);
  recent->count = in.U8() % (CRecentPlayers::kEntries + 1);
  // The cast keeps the sign: a byte of 255 becomes -1 and 200 becomes -56, so negative selections
  // reach the updates as well.
  recent->selected = static_cast<int8_t>(in.U8());

  // A screen as the layout holds it: the row template at child 4 of child 0.
  CUIWidget* page = CreateUIWidget(CUIWidget::kKindPage);
  CUIWidget* holder = CreateUIWidget(CUIWidget::kKindWidget);
  // Four plain widgets take indexes 0 to 3, which puts the row added after them at index 4.
  for (int i = 0; i < 4; ++i) holder->AddChild(CreateUIWidget(CUIWidget::kKindWidget));
  CUIWidget* row = CreateUIWidget(CUIWidget::kKindWidget);
  row->AddChild(CreateUIWidget(CUIWidget::kKindBoundText));
  holder->AddChild(row);
  page->AddChild(holder);
  CUIList* rows = static_cast<CUIList*>(CreateUIWidget(CUIWidget::kKindList));
  page->AddChild(rows);
  // The second pass, with call 1, runs on the list as the first left it.
  for (uint32_t call = 0; call < 2; ++call) FriendsListUpdate(0, rows, false, call);
  for (int32_t r = 0; r < rows->ChildCount(); ++r) {
    CUIWidget* cell = CUIWidget::GetChild(CUIWidget::GetChild(rows, r), 0);
    for (const char* name : kRowPredicates)
      if (UIVisibleCallback shown = CUIRegistry::Get().FindVisible(CrcString(0, name))) (void)shown(0, cell);
  }
  CUIList* items = static_cast<CUIList*>(CreateUIWidget(CUIWidget::kKindList));
  for (int i = 0; i < 11; ++i) items->AddChild(CreateUIWidget(CUIWidget::kKindWidget));
  page->AddChild(items);
  // The three updates share one list of eleven children, so each meets whatever state the one
  // before left there.
  FriendsActionUpdate(0, items, false, 0);
  RecentPlayerListUpdate(0, items, false, 0);
  RecentPlayerActionUpdate(0, items, false, 0);
  for (const char* name : kMenuPredicates)
    if (UIVisibleCallback shown = CUIRegistry::Get().FindVisible(CrcString(0, name))) (void)shown(0, nullptr);
  // The holder, both lists and their children hang below the page, so only the page is deleted
  // here, after the last predicate has run.
  delete page;
  list.count = 0;
  CRecentPlayers::Create();
  return 0;
}
