// The console command that records an online error, so that the network-
// error screen and its way on can be seen: UI.OnlineError CODE (hex with
// 0x, or decimal).
#include <cstdlib>
#include <string>

#include "core/debug/console.h"
#include "online/online_error.h"
#include "ui/online_error_ways.h"

namespace {

bool ParseCode(const std::string& text, uint32_t* code) {
  if (text.empty() || text.size() > 12) return false;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text.c_str(), &end, 0);
  if (end == nullptr || *end != '\0' || value > 0xFFFFFFFFull) return false;
  *code = static_cast<uint32_t>(value);
  return true;
}

void RecordError(CConsole& console, uint32_t) {
  std::string text;
  uint32_t code = 0;
  if (!console.GetArgString(1, text) || !ParseCode(text, &code)) {
    console.Print("usage: UI.OnlineError CODE (for example 0x80151000)");
    return;
  }
  const bool was_pending = IsOnlineErrorPending();
  RecordOnlineError(code);
  const OnlineErrorWay way = ClassifyOnlineError(code, false);
  if (was_pending) {
    console.Print("UI.OnlineError: %08X is pending; %08X is ignored", PendingOnlineError(), code);
    return;
  }
  console.Print("UI.OnlineError: %08X recorded: %s; way on: %s", code, way.reason, DescribeWayOn(way));
}

const bool g_online_error_registered = [] {
  CConsole::RegisterCommand("UI.OnlineError", "records an online error for the network-error screen: CODE",
                            CConsole::Get(), &RecordError);
  return true;
}();

}  // namespace
