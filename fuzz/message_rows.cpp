// The message screens over untrusted records: a message list as the service
// may send it (any count, sender names without terminator, any time), a
// current friend of any state and title, and the session's mode; the message
// rows, their predicate and the cross-game texts run over them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "row_bytes.h"
#include "net/net_session.h"
#include "online/online_manager.h"
#include "shell/message_screens.h"
#include "shell/shell_data.h"
#include "ui/ui_list.h"
#include "ui/ui_widget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  RowBytes in{data, size};
  COnlineManager& online = COnlineManager::Get();
  CMessageList& messages = online.GetMessageList();
  const uint32_t saved_messages = messages.count;
  const CFriendList saved_friends = online.friend_list;
  // Counts past the list's capacity are what a bad reply would leave.
  messages.count = in.U8();
  for (uint32_t i = 0; i < std::min(messages.count, CMessageList::kCapacity); ++i) {
    MessageSummary& summary = messages.summaries[i];
    summary = MessageSummary{};
    in.Take(&summary.message_id, sizeof summary.message_id);
    in.Take(&summary.sent_time, sizeof summary.sent_time);
    in.Take(summary.sender_name.data(), summary.sender_name.size());
  }
  online.friend_list.count = in.U8() % 3;
  FriendRecord& record = online.friend_list.friends[0];
  record = FriendRecord{};
  in.Take(&record.user_id, sizeof record.user_id);
  in.Take(record.name, sizeof record.name);
  in.Take(&record.state, sizeof record.state);
  in.Take(&record.title_id, sizeof record.title_id);
  CShellData& shell = CShellData::Get();
  const ShellFriend saved_friend = shell.current_friend;
  shell.current_friend.user_id = (in.U8() & 1) != 0 ? record.user_id : ~record.user_id;
  shell.current_friend.user_flags = record.user_flags;

  ConsoleMessageListUpdate(0, nullptr, false, in.U8());
  CUIList* list = static_cast<CUIList*>(CreateUIWidget(CUIWidget::kKindList));
  const int rows = in.U8() % 40;
  for (int i = 0; i < rows; ++i) list->AddChild(CreateUIWidget(CUIWidget::kKindWidget));
  if (rows != 0) CUIWidget::FocusChild(list, in.U8() % rows);
  for (int i = 0; i < rows; ++i) (void)ConsoleMessageVisible(0, CUIWidget::GetChild(list, i));
  ConsoleCrossInviteDiskWarningUpdate(0, CUIWidget::GetChild(list, 0), false, 0);
  ConsoleCrossInviteInsertMsgUpdate(0, nullptr, false, 0);
  ConsoleCrossGameInviteMsgUpdate(0, nullptr, false, 0);
  (void)CrossGameWarningKey((in.U8() & 1) != 0, in.U8(), (in.U8() & 1) != 0);
  delete list;

  messages.count = saved_messages;
  online.friend_list = saved_friends;
  shell.current_friend = saved_friend;
  return 0;
}
