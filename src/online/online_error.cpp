#include "online/online_error.h"

#include "core/debug/log.h"

namespace {
uint32_t g_pending = 0;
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

void ClearOnlineError() {
  g_is_pending = false;
  g_pending = 0;
}
