#include "shell/online_screen_stand_ins.h"

#include "core/debug/stand_in.h"
#include "online/online_manager.h"

#include "core/debug/log.h"

FriendRecord& UIFriendCopy() {
  NoteStandIn("CUIManager::friend_copy");
  static FriendRecord copy;
  return copy;
}

PreparedMessage& LastPreparedMessage() {
  static PreparedMessage message;
  return message;
}

void PrepareMessage(uint64_t recipient, uint32_t attach_mode, const char16_t* summary, uint32_t kind) {
  NoteStandIn("COnlineManager::PrepareMessage");
  PreparedMessage& message = LastPreparedMessage();
  message.recipient = recipient;
  message.attach_mode = attach_mode;
  uint32_t n = 0;
  for (; summary != nullptr && n < PreparedMessage::kSummaryChars && summary[n] != 0; ++n) message.summary[n] = summary[n];
  message.summary[n] = 0;
  message.kind = kind;
  ++message.prepared;
  LOG_INFO("ui", "message to %llu prepared: attach mode %u, %u character(s)",
           static_cast<unsigned long long>(recipient), attach_mode, n);
}

bool UIVoiceCheck() {
  NoteStandIn("CUIManager::VoiceCheck");
  return false;
}

uint32_t OwnTitleId() {
  NoteStandIn("COnlineManager::OwnTitleId");
  return 0;
}
