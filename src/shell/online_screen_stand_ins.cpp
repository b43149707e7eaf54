#include "shell/online_screen_stand_ins.h"

#include "core/debug/stand_in.h"
#include "online/online_manager.h"

#include "core/debug/log.h"

#include <cstdio>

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

uint32_t OwnTitleId() {
  NoteStandIn("COnlineManager::OwnTitleId");
  return 0;
}

void OnlineTitleName(uint32_t title_id, uint32_t, char16_t* out, uint32_t capacity) {
  NoteStandIn("OnlineTitleName");
  if (out == nullptr || capacity == 0) return;
  char narrow[16];
  if (title_id == OwnTitleId())
    std::snprintf(narrow, sizeof narrow, "this game");
  else
    std::snprintf(narrow, sizeof narrow, "title %08X", title_id);
  uint32_t n = 0;
  for (; n + 1 < capacity && narrow[n] != 0; ++n) out[n] = static_cast<char16_t>(narrow[n]);
  out[n] = 0;
}
