#pragma once
// The mission-script manager as the game flow sees it: the per-frame tick,
// the stop flags the frame and the HUD read, its share of the recording
// checksum and the level teardown of its data.
#include <cstdint>

class CScriptManager {
 public:
  static CScriptManager& Get();

  // The per-frame tick: pending callbacks and active triggers.
  void Update(float step_seconds);
  // Exclusive-or over the pending callbacks; one of the recording's
  // synchronisation values.
  uint32_t ComputeSyncChecksum() const;
  // Level teardown: waypoint paths, named records, triggers, callbacks and
  // the script name map.
  void ResetLevelData();
  bool IsStopped() const { return stop_flags[0] != 0 || stop_flags[1] != 0; }

  uint8_t loading = 0;
  uint8_t table_loading = 0;
  uint8_t stop_flags[2] = {0, 0};
  uint32_t pending_callbacks = 0;
  uint32_t level_records = 0;
  float ticked_seconds = 0.0f;

 private:
  CScriptManager() = default;
};
