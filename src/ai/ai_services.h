#pragma once
// The AI core and navigation as the game flow sees them.
#include <cstdint>

#include "ai/actions/ai_action_manager.h"
#include "ai/ai_manager.h"
#include "ai/ai_tuning.h"

class CNavWorld;
// The navigation world's cell-map step; nothing while its switch is off.
void Cellmap(CNavWorld& world);
// The level's navigation cell map, loaded while the loading screen shows the
// fraction it has done.
void LoadCellmap(CNavWorld& world, void (*progress)(float fraction));

// A "MPAT" record: the waypoints of a path (registered with the script
// manager by the path's name hash at offset 0).
void CreatePathWaypoints(const uint8_t* record, uint32_t length);

// 256 words and a use count, cleared at level start.
class AIScratchBuffer {
 public:
  static AIScratchBuffer& Get();
  void Clear();
  uint32_t words[256] = {};
  uint32_t used = 0;

 private:
  AIScratchBuffer() = default;
};

// A record of six fields built at start-up.
class AISharedRecord {
 public:
  static AISharedRecord& Get();
  int32_t first = 0;
  float values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  int32_t last = 0;

 private:
  AISharedRecord() = default;
};
