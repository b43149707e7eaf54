#pragma once
// The hosted matchmaking session and the two match searches. Built so far:
// their states as the manager reads them; creating, publishing and
// searching are not built yet (each says once at --verbose that it stands
// in).
#include <cstdint>

class CHostedSession {
 public:
  static constexpr uint32_t kIdle = 0;
  static constexpr uint32_t kCreating = 1;
  static constexpr uint32_t kUpdating = 2;
  static constexpr uint32_t kDeleting = 3;
  static constexpr uint32_t kReady = 4;
  // Pumps the session's task: 0 working, above 0 done, below 0 failed.
  int32_t Update();
  void Reset();
  bool IsReadyOrUpdating() const { return state == kUpdating || state == kReady; }
  uint32_t state = kIdle;
  uint8_t session_id[8] = {};
};

class CMatchSearch {
 public:
  void Cancel();
  uint32_t result_count = 0;
  uint32_t state = 0;
};
