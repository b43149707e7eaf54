#pragma once
// What the network-error screen makes of each online error code: its
// reason for the log, whether the screen shows at all, and the way on when
// the player leaves it (a title update, the system dashboard with a reason,
// a restart of the online tasks and the network, or back to the front end).
#include <cstdint>

// The code recorded when the platform refuses a hand-off out of the title
// (not one the error screen shows).
inline constexpr uint32_t kOnlineErrorLaunchFailed = 0xF0000010u;

struct OnlineErrorWay {
  // False for a code outside the list: the screen is skipped and the error
  // cleared at once.
  bool shown = true;
  // The dashboard's reason, -1 for none.
  int32_t dashboard_reason = -1;
  // The online manager stops its tasks before the network restarts.
  bool restart = true;
  // The title must be updated (confirming starts the update instead of the
  // dashboard).
  bool title_update = false;
  // The error ends the online session: the network is not restarted.
  bool ends_online_session = false;
  const char* reason = "";
};

// The way of a code; `lan_mode` is the UI manager's LAN mode.
OnlineErrorWay ClassifyOnlineError(uint32_t code, bool lan_mode);
// The way on as words for the log ("title update", "dashboard (reason 6)",
// "back to the front end").
const char* DescribeWayOn(const OnlineErrorWay& way);
