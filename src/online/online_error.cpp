/*
 * Keeps one error code for the whole program and turns codes into text keys. After
 * RecordOnlineError has taken a code, others are dropped until ClearOnlineError empties the slot,
 * so the first cause is not replaced by failures that follow from it.
 */
#include "online/online_error.h"

#include "core/debug/log.h"

namespace {
uint32_t g_pending = 0;
// A flag of its own marks the pending state, so even a recorded code of 0 counts as pending.
bool g_is_pending = false;
}  // namespace

void RecordOnlineError(uint32_t code) {
  if (g_is_pending) return;
  g_is_pending = true;
  g_pending = code;
  LOG_INFO("net", "online error %08X recorded", code);
}

bool IsOnlineErrorPending() { return g_is_pending; }

uint32_t PendingOnlineError() { return g_is_pending ? g_pending : 0; }

const char* OnlineErrorTextKey(uint32_t code) {
  struct Row {
    uint32_t code;
    const char* key;
  };
  static constexpr Row kRows[] = {
      {0x80151000u, "menu.online.error.link_down"},
      {0x80151001u, "menu.online.error.no_service"},
      {0x80151002u, "menu.online.error.no_service"},
      {0x80151006u, "menu.online.error.bad_logon"},
      {0x80151080u, "menu.online.signin.setting_off"},
      {0x80151081u, "menu.online.signin.no_account"},
      {0x80151082u, "menu.online.signin.passcode"},
      {0x80151201u, "menu.online.error.no_such_user"},
      {0x80151202u, "menu.online.error.refused"},
      {0x80151203u, "menu.online.error.not_found"},
      {0x80151209u, "menu.online.error.signed_in_elsewhere"},
      {kOnlineErrorLinkLost, "menu.online.error.no_answer"},
      {kOnlineErrorLinkLostInGame, "menu.online.error.link_lost_in_game"},
  };
  // Codes may share a key, as 0x80151001 and 0x80151002 do, so a key does not lead back to one
  // code.
  for (const Row& row : kRows)
    if (row.code == code) return row.key;
  return "menu.online.error.other";
}

void ClearOnlineError() {
  g_is_pending = false;
  g_pending = 0;
}
