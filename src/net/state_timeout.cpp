/*
 * Picks a period by kind, arms the timer with it, and turns the first expired poll into one
 * presence change.
 */
#include "net/state_timeout.h"

#include "online/online_manager.h"

uint32_t GetStateTimeoutPeriod(uint32_t kind) {
  switch (kind) {
    case 1:
    case 3:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
      return 60000;
    case 2:
    case 4:
      return 4000;
    case 11:
      return 3000;
    default:
      return 15000;
  }
}

void CNetStateTimeout::Start(uint32_t kind) {
  kind_ = kind;
  fired_ = 0;
  timer_.Start(GetStateTimeoutPeriod(kind));
}

bool CNetStateTimeout::Check() {
  if (kind_ == 0 || fired_ != 0) return true;
  if (!timer_.IsExpired()) return false;
  // Returns before `fired_` is set, so kind 2 expires after 4000 ms with the presence untouched
  // and Fired() still false.
  if (kind_ == 2) return true;
  // The session's state ran out: the presence no longer says it runs.
  COnlineManager& online = COnlineManager::Get();
  if (online.IsSignedIn()) online.SetPresenceFlag(kPresencePlaying, false);
  fired_ = 1;
  return true;
}
