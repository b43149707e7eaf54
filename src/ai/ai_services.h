#pragma once
// The AI core and navigation as the game flow sees them.
#include <cstdint>

#include "ai/actions/ai_action_manager.h"
#include "ai/ai_manager.h"
#include "ai/ai_tuning.h"

#include "ai/nav/nav_path.h"

class CNavWorld;
// The game frame's navigation step: CNavWorld::Update (obstacles that changed
// re-attached, the cell map of changed regions rebuilt).
void Cellmap(CNavWorld& world);
// The same once while the level loads; CNavWorld::Update advances the
// loading screen through the current phase as it goes.
void LoadCellmap(CNavWorld& world);

// A "MPAT" record: a waypoint path, filed with the script manager
// (LoadWaypointPath).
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

// The shared record of the path searches, built at start-up.
using AISharedRecord = CNavSearchParams;
