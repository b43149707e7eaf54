#pragma once
// The AI core and navigation as the game flow sees them.
#include <cstdint>

struct VornCamera;

class CAIManager {
 public:
  static CAIManager& Get();
  // The per-frame AI step; returns at once while the kill cam plays.
  void Update(float step_seconds);
  // Draws the actors' debug shapes.
  void DrawDebug(const VornCamera* camera);
  // Releases the manager's level data.
  void ResetForLevel();
  // Exclusive-or of the units' and squads' checksums; a synchronisation value.
  uint32_t ComputeChecksum() const { return checksum; }

  uint32_t updates = 0;  // steps that ran
  uint32_t actors = 0;
  uint32_t checksum = 0;

 private:
  CAIManager() = default;
};

class CNavWorld;
// The navigation world's cell-map step; nothing while its switch is off.
void Cellmap(CNavWorld& world);

// 256 words and a use count, cleared at level start.
class AIScratchBuffer {
 public:
  static AIScratchBuffer& Get();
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
