#pragma once
// Flies and gnats: swarms that spawn near their sources one a frame at most
// and are drawn in the level's world pass.
#include <cstdint>

struct VornCamera;

class CFly {
 public:
  static void SpawnOne(int32_t limit);
  static void UpdateSources(float seconds);
  static void DrawAll(const VornCamera* camera);
  static uint32_t updates;
};

class CGnat {
 public:
  static void SpawnOne(int32_t limit);
  static void UpdateSources(float seconds);
  static void DrawAll(const VornCamera* camera);
  static uint32_t updates;
};
