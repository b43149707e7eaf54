#pragma once
// The session's state time-out: a timer armed with a kind, whose period
// follows from the kind. Once it has expired it fires once (kind 2 never
// fires): the signed-in player's presence loses bit 1.
#include <cstdint>

#include "core/time/perf_timer.h"

// 60000 ms for kinds 1, 3, 5 to 9; 4000 for 2 and 4; 3000 for 11; 15000 for
// 0, 10 and every other kind.
uint32_t GetStateTimeoutPeriod(uint32_t kind);

class CNetStateTimeout {
 public:
  // Arms the time-out: the kind, the fired flag cleared, the timer started
  // now with the kind's period.
  void Start(uint32_t kind);
  // True when not armed, fired, or expired (firing once on the first
  // expired check unless the kind is 2); false while running.
  bool Check();
  // Disarms the time-out: kind 0, not fired.
  void Stop() {
    kind_ = 0;
    fired_ = 0;
  }
  uint32_t Kind() const { return kind_; }
  bool Fired() const { return fired_ != 0; }

 private:
  CPerfTimer timer_;
  uint32_t kind_ = 0;
  uint8_t fired_ = 0;
};
