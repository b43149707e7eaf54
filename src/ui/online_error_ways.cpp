/*
 * Maps an online error code to the way out of the network-error screen, and that way to words.
 * ClassifyOnlineError starts from the struct's defaults and lets the matching case override some
 * fields. Neither function keeps state, and the texts are string literals, so their pointers stay
 * valid.
 */
#include "ui/online_error_ways.h"

#include "online/online_error.h"

OnlineErrorWay ClassifyOnlineError(uint32_t code, bool lan_mode) {
  OnlineErrorWay way;
  switch (code) {
    case 0x80151200u:
      way.dashboard_reason = 8;
      way.restart = false;
      way.reason = "the account must be looked after in the dashboard";
      break;
    case 0x80151006u:
      way.dashboard_reason = 8;
      way.restart = false;
      way.reason = "the account's sign-in was refused";
      break;
    case 0x80151000u:
    case 0x80151001u:
    case 0x80151004u:
      way.dashboard_reason = 6;
      way.reason = "the network settings need checking";
      break;
    case 0x80151002u:
      way.title_update = true;
      way.reason = "the title must be updated";
      break;
    case 0x80151003u:
      way.reason = "the online service cannot be reached";
      break;
    case 0x80151005u:
      // Only this code depends on lan_mode: when it is true the way on is the front end, otherwise
      // a restart of the network.
      way.ends_online_session = lan_mode;
      way.reason = "the online session was ended";
      break;
    case kOnlineErrorLinkLost:
      way.reason = "the network link was lost";
      break;
    case kOnlineErrorLinkLostInGame:
      way.reason = "the network link was lost during the game";
      break;
    case 0x001512F0u:
      way.ends_online_session = true;
      way.dashboard_reason = 8;
      way.reason = "a message for the account waits in the dashboard";
      break;
    default:
      way.shown = false;
      way.ends_online_session = true;
      way.reason = "not an error the screen shows";
      break;
  }
  return way;
}

// The order of the tests decides. Code 0x001512F0 sets both a dashboard reason and
// ends_online_session, and the dashboard must win; restart comes last because it stays true by
// default even when the session ends.
const char* DescribeWayOn(const OnlineErrorWay& way) {
  if (!way.shown) return "none (the error is cleared)";
  if (way.title_update) return "title update";
  if (way.dashboard_reason == 6) return "dashboard (reason 6)";
  if (way.dashboard_reason == 8) return "dashboard (reason 8)";
  if (way.ends_online_session) return "back to the front end";
  return way.restart ? "restart of the network" : "back to the front end";
}
